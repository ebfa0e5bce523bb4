/*
 * Moves the shared switches between a defaults domain and a plain struct, and tells the other
 * process when they change. The writing side goes through saveAndAnnounce, which stores first and
 * posts second. The notice carries no values: the observing side answers it by reading the whole
 * domain again through loadShared, so what it applies is what is stored at that moment.
 */
#include "history/HistorySettings.h"

namespace history {

HistorySettings HistorySettings::load(const platform::UserDefaults& defaults) {
    HistorySettings s;
    // The fallbacks passed below repeat the field defaults of the struct. The two must stay equal,
    // because loadShared returns a default-built struct when the domain cannot be opened.
    auto read = [&](std::string_view key, bool fallback) { return defaults.boolValue(key).value_or(fallback); };
    s.showsFreeSpace = read(Key::menuBarShowsFreeSpace, true);
    s.showsLoad = read(Key::menuBarShowsLoad, false);
    s.lowSpaceAlerts = read(Key::lowSpaceAlerts, true);
    s.growthAlerts = read(Key::growthAlerts, true);
    s.trashWatcher = read(Key::trashWatcher, true);
    s.updateCheck = read(Key::updateCheck, true);
    return s;
}

support::Result<void, platform::DefaultsError> HistorySettings::save(const HistorySettings& s,
                                                                     platform::UserDefaults& defaults) {
    // The values are gathered first and handed over in a single setAll call, so the six switches
    // are not stored by six separate writes.
    platform::PlistDictionary values;
    values.insert_or_assign(std::string(Key::menuBarShowsFreeSpace), platform::PlistValue{s.showsFreeSpace});
    values.insert_or_assign(std::string(Key::menuBarShowsLoad), platform::PlistValue{s.showsLoad});
    values.insert_or_assign(std::string(Key::lowSpaceAlerts), platform::PlistValue{s.lowSpaceAlerts});
    values.insert_or_assign(std::string(Key::growthAlerts), platform::PlistValue{s.growthAlerts});
    values.insert_or_assign(std::string(Key::trashWatcher), platform::PlistValue{s.trashWatcher});
    values.insert_or_assign(std::string(Key::updateCheck), platform::PlistValue{s.updateCheck});
    return defaults.setAll(values);
}

std::string HistorySettings::changedNotificationName(std::string_view appIdentifier) {
    return std::string(appIdentifier) + ".historySettingsChanged";
}

support::Result<void, platform::DefaultsError> HistorySettings::saveAndAnnounce(const HistorySettings& settings,
                                                                                platform::UserDefaults& defaults,
                                                                                platform::NoticeCenter& notices,
                                                                                std::string_view appIdentifier) {
    auto saved = save(settings, defaults);
    // A failed save posts nothing, since observers would only read the old values again.
    if (!saved) return saved;
    notices.post(changedNotificationName(appIdentifier));
    return {};
}

HistorySettings HistorySettings::loadShared(std::string_view appIdentifier, const std::string& folder) {
    auto suite = platform::UserDefaults::suite(
        appIdentifier, folder.empty() ? platform::UserDefaults::folder(appIdentifier) : std::filesystem::path(folder));
    return suite ? load(*suite) : HistorySettings{};
}

std::unique_ptr<platform::NoticeCenter::Observation> HistorySettings::observe(
    platform::NoticeCenter& notices, std::string appIdentifier, std::function<void(HistorySettings)> apply,
    std::string folder) {
    // The name is built before the capture below moves appIdentifier away. The lambda owns its
    // copies of the identifier, the callback and the folder, because it runs long after this call
    // has returned.
    const std::string name = changedNotificationName(appIdentifier);
    return notices.observe(name, [appIdentifier = std::move(appIdentifier), apply = std::move(apply),
                                  folder = std::move(folder)] { apply(loadShared(appIdentifier, folder)); });
}

}  // namespace history
