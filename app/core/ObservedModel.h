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

// Every observed property of the model and its feature models, declared once, in declaration
// order: its name in code, which is also its name in `propertyName` ("sizeMode"). Adding a line
// here adds the enum value and its name, and counts it; the feature model that holds the property
// declares its getter, set…, mutate… and …Changed signal.
// clang-format off
#define PARDLE_MODEL_PROPERTIES(PROPERTY)                                                               \
    PROPERTY(activity)                                                                                  \
    PROPERTY(live)                                                                                      \
    PROPERTY(document)                                                                                  \
    PROPERTY(meter)                                                                                     \
    PROPERTY(spaceReport)                                                                               \
    PROPERTY(access)                                                                                    \
    PROPERTY(changes)                                                                                   \
    PROPERTY(alert)                                                                                     \
    PROPERTY(section)                                                                                   \
    PROPERTY(selection)                                                                                 \
    PROPERTY(mapFocus)                                                                                  \
    PROPERTY(mapStyle)                                                                                  \
    PROPERTY(mapColoring)                                                                               \
    PROPERTY(showsList)                                                                                 \
    PROPERTY(showsInspector)                                                                            \
    PROPERTY(sizeMode)                                                                                  \
    PROPERTY(systemDataSelection)                                                                       \
    PROPERTY(developerSelection)                                                                        \
    PROPERTY(appleDataSelection)                                                                        \
    PROPERTY(showsOnboarding)                                                                           \
    PROPERTY(showsAccessIssues)                                                                         \
    PROPERTY(showsFolderPicker)                                                                         \
    PROPERTY(quickLookRequest)                                                                          \
    PROPERTY(itemSheet)                                                                                 \
    PROPERTY(searchText)                                                                                \
    PROPERTY(searchResults)                                                                             \
    PROPERTY(isSearching)                                                                               \
    PROPERTY(externalVolumes)                                                                           \
    PROPERTY(mapTools)                                                                                  \
    PROPERTY(review)                                                                                    \
    PROPERTY(cleanupProgress)                                                                           \
    PROPERTY(isPuttingBack)                                                                             \
    PROPERTY(isEmptyingTrash)                                                                           \
    PROPERTY(quittingApps)                                                                              \
    PROPERTY(isSearchFocused)                                                                           \
    PROPERTY(isUpdatingScan)                                                                            \
    PROPERTY(trashSummary)                                                                              \
    PROPERTY(showsEmptyTrashConfirmation)                                                               \
    PROPERTY(emptyTrashResult)                                                                          \
    PROPERTY(history)                                                                                   \
    PROPERTY(runningApps)                                                                               \
    PROPERTY(helperState)                                                                               \
    PROPERTY(snapshotPage)                                                                              \
    PROPERTY(historyPage)                                                                               \
    PROPERTY(agent)                                                                                     \
    PROPERTY(onboardingPages)                                                                           \
    PROPERTY(applicationsPage)                                                                          \
    PROPERTY(uninstallReview)                                                                           \
    PROPERTY(uninstallProgress)                                                                         \
    PROPERTY(hubPages)                                                                                  \
    PROPERTY(hubLive)                                                                                   \
    PROPERTY(hubSelection)                                                                              \
    PROPERTY(hubChosen)                                                                                 \
    PROPERTY(explaining)                                                                                \
    PROPERTY(tables)
// clang-format on

/// The observed properties, in declaration order.
enum class ModelProperty {
#define PARDLE_PROPERTY_VALUE(name) name,
    PARDLE_MODEL_PROPERTIES(PARDLE_PROPERTY_VALUE)
#undef PARDLE_PROPERTY_VALUE
};
/// How many properties the table declares.
inline constexpr int modelPropertyCount = 0
#define PARDLE_PROPERTY_COUNT(name) +1
    PARDLE_MODEL_PROPERTIES(PARDLE_PROPERTY_COUNT)
#undef PARDLE_PROPERTY_COUNT
    ;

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

/// Connects each of the sender's signals to the receiver's slot (or functor), in the order given:
/// what one view redraws on any of a feature's changes.
template <class Sender, class Receiver, class Slot, class... Signals>
void connectEach(const Sender* sender, const Receiver* receiver, Slot slot, Signals... signals) {
    (QObject::connect(sender, signals, receiver, slot), ...);
}

}  // namespace app
