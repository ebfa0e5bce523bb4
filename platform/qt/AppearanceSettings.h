#pragma once
// The display options that change how the programs draw: the desktop's colour scheme, increase
// contrast and reduce motion. Read once from the desktop's settings portal
// (org.freedesktop.portal.Settings: "color-scheme" of org.freedesktop.appearance, the GNOME
// high-contrast and enable-animations keys) when a session bus is there, followed through the
// portal's change signal, and settable by the programs and tests. `changed` is emitted whenever a
// value changes.

#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

namespace platform {

class AppearanceSettings final : public QObject {
    Q_OBJECT
public:
    /// The desktop's preferred colour scheme: the portal's 1 is dark, 2 light, and 0, any other
    /// value or no portal leaves it to the platform's palette.
    enum class ColorScheme { noPreference, dark, light };

    /// Reads one portal value by group and key; none when the portal has none.
    using PortalReader = std::function<std::optional<QVariant>(const QString& group, const QString& key)>;

    /// The settings of this process (created on first use, on the GUI thread).
    static AppearanceSettings& shared();

    /// Settings read through `reader` (a fake portal in tests); none reads nothing.
    explicit AppearanceSettings(const PortalReader& reader, QObject* parent = nullptr);

    ColorScheme colorScheme() const { return colorScheme_; }
    bool increaseContrast() const { return increaseContrast_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setColorScheme(ColorScheme scheme);
    void setIncreaseContrast(bool on);
    void setReduceMotion(bool on);

    /// Takes a value the portal announced as changed (values of other keys or types are ignored).
    void portalValueChanged(const QString& group, const QString& key, const QVariant& value);

    /// The scheme a portal value stands for.
    static ColorScheme colorSchemeOf(const QVariant& value);

Q_SIGNALS:
    void changed();

private:
    void connectPortal();
private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    ColorScheme colorScheme_ = ColorScheme::noPreference;
    bool increaseContrast_ = false;
    bool reduceMotion_ = false;
};

}  // namespace platform
