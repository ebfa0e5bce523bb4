/*
 * Saves and loads one scan file and gathers the errors of the folder and file steps into one error
 * type. save stops before writing if the folder can't be made, and load returns an empty result,
 * not an error, for a missing file.
 */
#include "app/core/SnapshotStore.h"

#include <system_error>

#include "platform/PrivateFiles.h"
#include "platform/fsops/FileOps.h"

namespace app {

std::string FolderError::description() const {
    return "Couldn't create the folder " + error.path + ": " + platform::errnoText(error.code);
}

std::string SnapshotStoreError::description() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using E = std::decay_t<decltype(error)>;
            // This alternative gets a fixed message; any other must offer description(), or the
            // visit doesn't compile.
            if constexpr (std::is_same_v<E, support::json::Failure>) {
                return "Couldn't encode the scan";
            } else {
                return error.description();
            }
        },
        value);
}

support::Result<void, SnapshotStoreError> SnapshotStore::save(const node_model::DiskScan& scan) const {
    if (auto made = platform::makePrivateFolders(directory.string()); !made)
        return support::unexpected(SnapshotStoreError{FolderError{std::move(made).error()}});
    auto written = node_model::SnapshotFile::write(scan, fileURL().string());
    if (!written) {
        // write fails with a variant of its own, so the visit unpacks it and puts the alternative
        // into this store's wider one.
        return support::unexpected(
            std::visit([](auto error) { return SnapshotStoreError{std::move(error)}; }, std::move(written).error()));
    }
    return {};
}

support::Result<std::optional<node_model::DiskScan>, SnapshotStoreError> SnapshotStore::load() const {
    using Loaded = std::optional<node_model::DiskScan>;
    const auto path = fileURL();
    std::error_code ec;
    // Links are not followed, so a dangling link doesn't pass for a missing file. With `ec` a
    // failed check doesn't throw; unless it means not_found, the read goes ahead and decides.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Loaded{};
    auto read = node_model::SnapshotFile::read(path.string());
    if (!read) return support::unexpected(SnapshotStoreError{std::move(read).error()});
    return Loaded{std::move(read).value()};
}

}  // namespace app
