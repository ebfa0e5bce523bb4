#pragma once
// The observation machinery the application model and its feature models share. Each observed
// property has a getter, a set… setter and a change signal (…Changed), and a mutate… for changes in
// place. An assignment to a property whose type has equality notifies only when the value changes;
// one without equality, and every change in place, always notifies. Notifying is:
// willChange(property), store, didChange(property) and the property's own signal. A property's
// step after assignment (writing a setting, rerunning the search) runs after every assignment,
// changed or not. The application model relays every feature model's willChange and didChange.

#include <QObject>
#include <iterator>
#include <string_view>
#include <utility>

namespace app {

// Each model declares its observed properties once, in its own header, as a list of names in
// declaration order (`#define PARDLE_SCAN_PROPERTIES(PROPERTY) PROPERTY(activity) PROPERTY(live)`),
// and names the list in its class with the number its properties are counted from:
// `PARDLE_OBSERVED_PROPERTIES(PARDLE_SCAN_PROPERTIES, 100)`. That gives the model its `Property`
// enumeration (`Property::activity`), their names (`propertyName`), how many there are, and each
// property's number in `willChange`/`didChange` (`propertyID`): its model's first number plus its
// place. The model that holds a property declares its getter, set…, mutate… and …Changed signal.
#define PARDLE_PROPERTY_VALUE(name) name,
#define PARDLE_PROPERTY_NAME(name) #name,
#define PARDLE_OBSERVED_PROPERTIES(LIST, FIRST)                                       \
public:                                                                               \
    enum class Property { LIST(PARDLE_PROPERTY_VALUE) };                              \
    static constexpr int firstPropertyID = FIRST;                                     \
    static constexpr std::string_view propertyNames[] = {LIST(PARDLE_PROPERTY_NAME)}; \
    static constexpr int propertyCount = static_cast<int>(std::size(propertyNames));  \
    static constexpr int propertyID(Property property) {                              \
        return FIRST + static_cast<int>(property);                                    \
    }                                                                                 \
    static constexpr std::string_view propertyName(Property property) {               \
        return propertyNames[static_cast<std::size_t>(property)];                     \
    }                                                                                 \
                                                                                      \
private:

/// A model whose observed properties notify as described above.
class ObservedModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    /// Around every notifying assignment or change in place.
    void willChange(int property);
    void didChange(int property);

protected:
    template <bool hasChangeTest, class T, class Owner>
    void assign(typename Owner::Property property, T& storage, T value, void (Owner::*signal)()) {
        if constexpr (hasChangeTest) {
            if (storage == value) {
                storage = std::move(value);
                return;
            }
        }
        Q_EMIT willChange(Owner::propertyID(property));
        storage = std::move(value);
        Q_EMIT didChange(Owner::propertyID(property));
        Q_EMIT(static_cast<Owner*>(this)->*signal)();
    }
    template <class T, class F, class Owner>
    void mutate(typename Owner::Property property, T& storage, F&& change, void (Owner::*signal)()) {
        Q_EMIT willChange(Owner::propertyID(property));
        std::forward<F>(change)(storage);
        Q_EMIT didChange(Owner::propertyID(property));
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
