#pragma once
// The display options that change how the programs draw: increase contrast and reduce motion.
// Read once from the desktop's settings portal (org.freedesktop.portal.Settings: the GNOME
// high-contrast and enable-animations keys) when a session bus is there, followed through the
// portal's change signal, and settable by the programs and tests. `changed` is emitted whenever
// either value changes.

#include <QDBusVariant>
#include <QObject>

namespace platform {

class AppearanceSettings final : public QObject {
    Q_OBJECT
public:
    /// The settings of this process (created on first use, on the GUI thread).
    static AppearanceSettings& shared();

    bool increaseContrast() const { return increaseContrast_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setIncreaseContrast(bool on);
    void setReduceMotion(bool on);

Q_SIGNALS:
    void changed();

private:
    explicit AppearanceSettings(QObject* parent = nullptr);
    void readPortal();
private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool increaseContrast_ = false;
    bool reduceMotion_ = false;
};

}  // namespace platform
