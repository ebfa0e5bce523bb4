/*
 * Keeps state that belongs to the whole application and turns failures into something the user
 * sees. The outcome of storing a setting goes to noteWrite, which raises an alert only when writes
 * of that kind begin to fail, while reportFailure logs and sets the status notice. Undo targets
 * are handed out once per run.
 */
#include "app/core/AppCore.h"

#include "support/Translation.h"

namespace app {

// The environment must not be null. It is declared before logger_, so it is already in place when
// the logger needs the identifier.
AppCore::AppCore(SnapshotStore store, platform::UserDefaults defaults, std::optional<PrivilegedHelper> privilegedHelper,
                 std::unique_ptr<CoreEnvironment> environment, QObject* parent)
    : ObservedModel(parent),
      environment_(std::move(environment)),
      store_(std::move(store)),
      defaults_(std::move(defaults)),
      privilegedHelper_(std::move(privilegedHelper)),
      logger_(environment_->identifier(), "scan") {}

AppCore::~AppCore() = default;

void AppCore::writeSetting(std::string_view key, platform::PlistValue value) {
    auto written = defaults_.set(key, std::move(value));
    if (!written) {
        const auto description = written.error().description();
        logger_.error("Couldn't store the setting {}: {}", key, description);
        noteWrite(Kept::settings, description);
        return;
    }
    noteWrite(Kept::settings, std::nullopt);
}

void AppCore::reportFailure(support::TextKey what, const std::string& reason) const {
    logger_.error("{}: {}", what.english, reason);
    statusNotice_ = support::trFormat("Core", "{0}.")(what.shown());
    // The notice is set at once but the signal is posted, so the guard is tested when the task
    // runs, as the model may have ended by then.
    ModelGuard<AppCore> self(const_cast<AppCore*>(this));
    environment_->mainExecutor->post([self] {
        if (self) Q_EMIT self->statusChanged();
    });
}

std::shared_ptr<CleanupUndoTarget> AppCore::takeUndoTarget(const std::string& runID) {
    const auto found = undoTargets_.find(runID);
    if (found == undoTargets_.end()) return nullptr;
    // Moved out first, because erasing destroys the map's entry.
    auto target = std::move(found->second);
    undoTargets_.erase(found);
    return target;
}

void AppCore::noteWrite(Kept kind, const std::optional<std::string>& failure) {
    if (!failure) {
        failingWrites_.erase(kind);
        return;
    }
    // insert reports false while the kind is already failing: three failures in a row give one
    // alert, and after a success the next failure alerts again.
    if (!failingWrites_.insert(kind).second) return;
    if (kind == Kept::scan)
        setAlert(AppAlert{support::trText("Core", "Couldn't Save the Scan"),
                          support::trFormat("Core",
                                            "The scan stays shown, but the next launch will have to scan "
                                            "again ({0}).")(*failure)});
    else
        setAlert(AppAlert{support::trText("Core", "Couldn't Store the Setting"),
                          support::trFormat("Core",
                                            "The change applies until the app quits, but it couldn't be kept "
                                            "({0}).")(*failure)});
}

void AppCore::setSection(std::optional<SidebarItem> value) {
    // Copied before the assignment, so that choosing the current section again records no screen
    // view.
    const auto previous = section_;
    assign<true>(Property::section, section_, value, &AppCore::sectionChanged);
    if (!section_ || section_ == previous) return;
    if (!environment_->usageStatisticsOn || !environment_->usageStatisticsOn()) return;
    if (environment_->recordScreenView) environment_->recordScreenView(std::string(rawValue(*section_)));
}

}  // namespace app

#include "moc_AppCore.cpp"
