#pragma once
// The six switches the application and the agent share: what the agent's panel item shows and
// which of its alerts and watchers are on. The application stores them in its own defaults domain
// and posts a notice; the agent reads them from that domain at start and on every notice.

#include <memory>
#include <string>
#include <string_view>

#include "platform/defaults/UserDefaults.h"
#include "platform/notices/NoticeCenter.h"
#include "support/Result.h"

namespace history {

struct HistorySettings {
    struct Key {
        static constexpr std::string_view menuBarShowsFreeSpace = "menuBarShowsFreeSpace";
        static constexpr std::string_view menuBarShowsLoad = "menuBarShowsLoad";
        static constexpr std::string_view lowSpaceAlerts = "lowSpaceAlerts";
        static constexpr std::string_view growthAlerts = "growthAlerts";
        static constexpr std::string_view trashWatcher = "trashWatcher";
        static constexpr std::string_view updateCheck = "updateCheck";
        /// Written by the agent in its own domain ("<app id>.agent"), read by the application.
        static constexpr std::string_view menuBarItemHidden = "menuBarItemHidden";
    };

    bool showsFreeSpace = true;
    bool showsLoad = false;
    bool lowSpaceAlerts = true;
    bool growthAlerts = true;
    bool trashWatcher = true;
    bool updateCheck = true;

    /// Each field from its key; absent or not a Boolean gives the field's default.
    static HistorySettings load(const platform::UserDefaults& defaults);
    /// Stores the six fields as Booleans (one rewrite of the domain's file); posts nothing.
    static support::Result<void, platform::DefaultsError> save(const HistorySettings& settings,
                                                               platform::UserDefaults& defaults);
    /// "<app id>.historySettingsChanged".
    static std::string changedNotificationName(std::string_view appIdentifier);

    /// The application's side of a change: save to its domain, then post the notice.
    static support::Result<void, platform::DefaultsError> saveAndAnnounce(const HistorySettings& settings,
                                                                          platform::UserDefaults& defaults,
                                                                          platform::NoticeCenter& notices,
                                                                          std::string_view appIdentifier);

    /// The agent's side: on every notice, opens the application's domain afresh (in `folder`, or
    /// the defaults folder when empty), loads the settings and hands them to `apply`.
    static std::unique_ptr<platform::NoticeCenter::Observation> observe(platform::NoticeCenter& notices,
                                                                        std::string appIdentifier,
                                                                        std::function<void(HistorySettings)> apply,
                                                                        std::string folder = {});

    /// The settings of the application's domain, read afresh; the defaults when it cannot be opened.
    static HistorySettings loadShared(std::string_view appIdentifier, const std::string& folder = {});

    friend bool operator==(const HistorySettings&, const HistorySettings&) = default;
};

}  // namespace history
