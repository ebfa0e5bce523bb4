#pragma once
// Docker's disk usage as its command-line tool reports it ("docker system df --format json", one
// JSON object per line), the place where the current context keeps its virtual-machine disk, and
// Docker's own prune commands as tool actions. Nothing here reads the disk.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "dev-data/ToolAction.h"
#include "dev-data/ToolQuery.h"
#include "support/Result.h"

namespace dev_data {

struct DockerUsage {
    enum class Kind { images, containers, volumes, buildCache };
    static constexpr Kind allKinds[] = {Kind::images, Kind::containers, Kind::volumes, Kind::buildCache};

    struct Category {
        Kind kind = Kind::images;
        std::int64_t count = 0;
        std::int64_t active = 0;
        std::uint64_t bytes = 0;
        std::uint64_t reclaimable = 0;
        friend bool operator==(const Category&, const Category&) = default;
    };

    std::vector<Category> categories;    ///< in the order of the tool's lines
    std::optional<std::string> context;  ///< the current context; absent when that run failed

    /// The first category of the kind, or none.
    std::optional<Category> category(Kind kind) const;

    friend bool operator==(const DockerUsage&, const DockerUsage&) = default;
};

/// "Images", "Containers", "Local Volumes", "Build Cache".
std::string_view toString(DockerUsage::Kind kind);
std::optional<DockerUsage::Kind> dockerKindFromString(std::string_view text);

/// Where a context keeps its data, and which rule covers it.
struct DockerPlace {
    /// Where the default context keeps its data: Docker Desktop's disk image on a Mac, the
    /// engine's data folder elsewhere.
    enum class Host { mac, linuxSystem };
#if defined(__APPLE__)
    static constexpr Host thisHost = Host::mac;
#else
    static constexpr Host thisHost = Host::linuxSystem;
#endif
    /// The system engine's data folder on Linux.
    static constexpr std::string_view engineDataFolder = "/var/lib/docker";
    /// Docker Desktop for Linux's disk image, below the home folder (its context "desktop-linux").
    static constexpr std::string_view linuxDesktopImage = "/.docker/desktop/vms/0/data/Docker.raw";
    /// A rootless engine's data folder, below the user's data folder (its context "rootless").
    static constexpr std::string_view rootlessDataFolder = "/docker";

    std::string ruleID;
    std::string path;
    std::optional<std::string> measurePath;

    /// "orbstack", "colima", or, for any other context and for none, the default context's place
    /// on the host. On Linux "desktop-linux" is Docker Desktop's disk image below the home folder
    /// and "rootless" the rootless engine's folder in `dataHome` (the user's data folder,
    /// "$XDG_DATA_HOME"; empty: "<home>/.local/share"); every other context is the system engine's.
    static DockerPlace of(const std::optional<std::string>& context, const std::string& home, Host host = thisHost,
                          const std::string& dataHome = {});

    friend bool operator==(const DockerPlace&, const DockerPlace&) = default;
};

enum class DockerPrune { buildCache, stoppedContainers, unusedImages };
inline constexpr DockerPrune allDockerPrunes[] = {DockerPrune::buildCache, DockerPrune::stoppedContainers,
                                                  DockerPrune::unusedImages};

std::string_view toString(DockerPrune prune);
std::optional<DockerPrune> dockerPruneFromString(std::string_view text);

namespace DockerPrunes {
DockerUsage::Kind kind(DockerPrune prune);
std::vector<std::string> argv(DockerPrune prune);
rules::Rule::Safety safety(DockerPrune prune);
/// The prune of the first category of its kind when that category frees something.
std::optional<ToolAction> action(DockerPrune prune, const DockerUsage& usage, const std::string& home,
                                 const std::string& title, DockerPlace::Host host = DockerPlace::thisHost,
                                 const std::string& dataHome = {});
}  // namespace DockerPrunes

namespace DockerParser {
std::vector<DockerUsage::Category> categories(std::string_view output);
std::optional<DockerUsage::Category> category(std::string_view line);
/// "1.2GB" → 1,200,000,000; "1.5B" → 2; "512MiB" → none; "12" → none.
std::optional<std::uint64_t> bytes(std::string_view text);
/// A whole number from a JSON number or a base-10 text; 0 for anything else.
std::int64_t integer(const nlohmann::json* value);
/// The figure of the last line holding "reclaimed space:" (case ignored).
std::optional<std::uint64_t> reclaimedSpace(std::string_view output);
}  // namespace DockerParser

/// The current context, then the usage. A failed context run leaves the context absent; a failed
/// usage run is passed on.
support::Result<DockerUsage, ToolQuery::Failure> dockerUsage(const ToolQuery& query, std::stop_token stop = {});

}  // namespace dev_data
