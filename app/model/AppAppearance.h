#pragma once
// The appearance the user chose for the application, stored as "system", "light" or "dark" under
// "appearance" in the standard user defaults (default `system`).

#include <QObject>
#include <optional>
#include <string_view>

#include "platform/Logger.h"
#include "platform/defaults/UserDefaults.h"

namespace app {

class AppModel;

enum class AppAppearance { system, light, dark };

inline constexpr AppAppearance allAppAppearances[] = {AppAppearance::system, AppAppearance::light, AppAppearance::dark};

std::string_view toString(AppAppearance appearance);
std::optional<AppAppearance> appAppearanceFromString(std::string_view text);
/// "Match System", "Light", "Dark".
std::string_view title(AppAppearance appearance);

/// The stored choice; `system` when absent or not one of the three names.
AppAppearance readAppearance(const platform::UserDefaults& defaults);
/// Stores the choice; false when it could not be written.
bool writeAppearance(platform::UserDefaults& defaults, AppAppearance appearance);

/// The live setting the toolbar, the menus and the settings write and the windows apply: one per
/// model (a child object of it), with its own view of the model's defaults, emitting `changed`
/// after every write that changes the value.
class AppearanceSetting final : public QObject {
    Q_OBJECT
public:
    AppearanceSetting(platform::UserDefaults defaults, platform::Logger logger, QObject* parent);
    /// The model's setting, made on first use.
    static AppearanceSetting& of(AppModel& model);

    AppAppearance value() const { return value_; }
    /// Stores the choice (a failure to write is logged) and notifies when it changed.
    void set(AppAppearance appearance);

Q_SIGNALS:
    void changed();

private:
    platform::UserDefaults defaults_;
    platform::Logger logger_;
    AppAppearance value_;
};

}  // namespace app
