#pragma once
// The observation machinery the application model and its feature models share. Each observed
// property has a getter, a set… setter and a change signal (…Changed), and a mutate… for changes in
// place. An assignment to a property whose type has equality notifies only when the value changes;
// one without equality, and every change in place, always notifies. Notifying is:
// willChange(property), store, didChange(property) and the property's own signal. A property's
// step after assignment (writing a setting, rerunning the search) runs after every assignment,
// changed or not. The application model relays every feature model's willChange and didChange.

#include <QObject>
#include <string_view>
#include <utility>

namespace app {

/// The observed properties of the model and its feature models, in declaration order.
enum class ModelProperty {
    activity,
    live,
    document,
    meter,
    spaceReport,
    access,
    changes,
    alert,
    section,
    selection,
    mapFocus,
    mapStyle,
    mapColoring,
    showsList,
    showsInspector,
    sizeMode,
    systemDataSelection,
    developerSelection,
    appleDataSelection,
    showsOnboarding,
    showsAccessIssues,
    showsFolderPicker,
    quickLookRequest,
    itemSheet,
    searchText,
    searchResults,
    isSearching,
    externalVolumes,
    mapTools,
    review,
    cleanupProgress,
    isPuttingBack,
    isEmptyingTrash,
    quittingApps,
    isSearchFocused,
    isUpdatingScan,
    trashSummary,
    showsEmptyTrashConfirmation,
    emptyTrashResult,
    history,
    runningApps,
    helperState,
    snapshotPage,
    historyPage,
    agent,
    onboardingPages,
    applicationsPage,
    uninstallReview,
    uninstallProgress,
    hubPages,
    hubLive,
    hubSelection,
    hubChosen,
    explaining,
    tables,
};
inline constexpr int modelPropertyCount = 55;

/// The name of a property, as in the model ("sizeMode").
std::string_view propertyName(ModelProperty property);

/// A model whose observed properties notify as described above.
class ObservedModel : public QObject {
    Q_OBJECT

public:
    using Property = ModelProperty;
    static constexpr int propertyCount = modelPropertyCount;

    using QObject::QObject;

Q_SIGNALS:
    /// Around every notifying assignment or change in place.
    void willChange(int property);
    void didChange(int property);

protected:
    template <bool hasChangeTest, class T, class Owner>
    void assign(Property property, T& storage, T value, void (Owner::*signal)()) {
        if constexpr (hasChangeTest) {
            if (storage == value) {
                storage = std::move(value);
                return;
            }
        }
        Q_EMIT willChange(static_cast<int>(property));
        storage = std::move(value);
        Q_EMIT didChange(static_cast<int>(property));
        Q_EMIT(static_cast<Owner*>(this)->*signal)();
    }
    template <class T, class F, class Owner>
    void mutate(Property property, T& storage, F&& change, void (Owner::*signal)()) {
        Q_EMIT willChange(static_cast<int>(property));
        std::forward<F>(change)(storage);
        Q_EMIT didChange(static_cast<int>(property));
        Q_EMIT(static_cast<Owner*>(this)->*signal)();
    }
    /// Relays a feature model's notifications as this model's own.
    void relayChanges(ObservedModel& feature) {
        connect(&feature, &ObservedModel::willChange, this, &ObservedModel::willChange);
        connect(&feature, &ObservedModel::didChange, this, &ObservedModel::didChange);
    }
};

}  // namespace app
