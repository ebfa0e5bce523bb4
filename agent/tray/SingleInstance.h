#pragma once
// One agent per session, through the programs' shared guard (platform::SingleInstance): the agent
// owns the session-bus name "<agent id>" and the lock "<agent id>.lock" in $XDG_RUNTIME_DIR (else in
// the given fallback folder), and serves `Quit` on the bus (object "/", interface
// "org.pardle.Agent"). A copy that finds another running leaves at once, asking nothing of it, and
// the copy already running stays: when the first copy's lock is held it leaves before it starts
// anything else (`anotherCopyRuns`, before the display and the bus). A copy that can't tell whether
// another runs (no bus, and a lock file it can't use) says why and ends with a failure.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SingleInstance;
}

namespace agent {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pardle.Agent")
public:
    static constexpr const char* interfaceName = "org.pardle.Agent";

    /// Whether a running copy holds the lock, asked before anything else starts.
    static bool anotherCopyRuns(const std::string& agentIdentifier, const std::filesystem::path& fallbackFolder);

    /// This process's claim; none when another copy holds it, or when this copy can't tell (then
    /// `refused` is set and the reason is on standard error). `quit` is called on `Quit`, which is
    /// served from before the name is taken: it may come while the claim is still under way.
    static std::unique_ptr<SingleInstance> claim(const std::string& agentIdentifier,
                                                 const std::filesystem::path& fallbackFolder,
                                                 std::function<void()> quit, bool* refused = nullptr);
    ~SingleInstance() override;

    /// Whether the claim is the bus name (else the lock file alone).
    bool ownsBusName() const noexcept;

public Q_SLOTS:
    Q_SCRIPTABLE void Quit();

private:
    explicit SingleInstance(std::function<void()> quit);
    std::unique_ptr<platform::SingleInstance> place_;
    std::function<void()> quit_;
    bool offered_ = false;  ///< `Quit` is served on the session bus
};

}  // namespace agent
