#pragma once
// One agent per session. The agent owns the session-bus name "<agent id>" and serves `Quit` on it
// (object "/", interface "org.pardle.Agent"); a copy that cannot take the name leaves at once, and
// the copy already running stays. Without a session bus, an exclusive lock on "<agent id>.lock" in
// $XDG_RUNTIME_DIR (else in the given fallback folder) stands in for the name.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace agent {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pardle.Agent")
public:
    static constexpr const char* interfaceName = "org.pardle.Agent";

    /// This process's claim; none when another copy holds it. `quit` is called on `Quit`.
    static std::unique_ptr<SingleInstance> claim(const std::string& agentIdentifier,
                                                 const std::filesystem::path& fallbackFolder,
                                                 std::function<void()> quit);
    ~SingleInstance() override;

    /// Whether the claim is the bus name (else the lock file).
    bool ownsBusName() const noexcept { return ownsName_; }

public Q_SLOTS:
    Q_SCRIPTABLE void Quit();

private:
    SingleInstance(std::string name, std::function<void()> quit) : name_(std::move(name)), quit_(std::move(quit)) {}
    std::string name_;
    std::function<void()> quit_;
    bool ownsName_ = false;
    int lockDescriptor_ = -1;
};

}  // namespace agent
