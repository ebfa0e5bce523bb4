#pragma once
// Small readers and titles that the pages of the user's own files use to describe what they list:
// the kinds of message attachments, device backups (read from the backup folder's own property
// lists), system installers and device software images. They keep no state, read files
// synchronously where they read at all, and answer none for whatever they cannot read or
// recognise. A property list over 4 MiB counts as absent, so that no file can stall a page build.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "support/Date.h"

namespace app {

/// The kind of a message attachment; its raw text names the group row ("group:" + raw text).
enum class AttachmentKind { photos, videos, audio, other };

/// Every kind, in this order.
inline constexpr std::array<AttachmentKind, 4> allAttachmentKinds{AttachmentKind::photos, AttachmentKind::videos,
                                                                  AttachmentKind::audio, AttachmentKind::other};
/// "photos", "videos", "audio", "other".
std::string_view toString(AttachmentKind kind);
/// The kind of a raw text; none for any other text.
std::optional<AttachmentKind> attachmentKindFromString(std::string_view text);
/// "Photos", "Videos", "Audio", "Other Files".
std::string title(AttachmentKind kind);

/// What is known of one device backup; none where a fact was not found or had another type.
struct DeviceBackup {
    std::optional<std::string> deviceName;
    std::optional<std::string> productType;
    std::optional<std::string> systemVersion;
    std::optional<support::Date> lastBackup;
    std::optional<bool> isEncrypted;
    friend bool operator==(const DeviceBackup&, const DeviceBackup&) = default;

    /// Reads "Info.plist" and "Manifest.plist" (and the manifest's "Lockdown") of the backup folder.
    /// Each field takes the first source that holds its key; a value of another type there leaves
    /// the field none without looking further.
    static DeviceBackup load(const std::string& folder);
    /// "iPad8,1 · iPadOS 17.5 · Encrypted": the product type, the system with its version, and
    /// whether it is encrypted, each where known; none when nothing is.
    static std::optional<std::string> detail(const DeviceBackup& backup);
};

/// "Version " and the system version the installer brings; none without a version.
std::optional<std::string> macOSInstallerTitle(const std::optional<std::string>& version);
/// The text of "DTPlatformVersion" in the installer bundle's "Contents/Info.plist"; none otherwise.
std::optional<std::string> installerPlatformVersion(const std::string& bundlePath);

/// The parts of a device software image's name; all three or none.
struct RestoreImageName {
    std::optional<std::string> model;
    std::optional<std::string> version;
    std::optional<std::string> build;
    friend bool operator==(const RestoreImageName&, const RestoreImageName&) = default;
};
/// "iPhone15,2_17.5_21F79_Restore.ipsw" → iPhone15,2, 17.5, 21F79: the name without its extension,
/// split at "_" (empty pieces dropped), at least four pieces and the last exactly "Restore"; the
/// model is the first piece, the version and build the third and second from the end.
RestoreImageName parseRestoreImageName(std::string_view fileName);
/// "iOS 17.5 (21F79)", "iPadOS …" or "Software …" by the model; none without a version or build.
std::optional<std::string> restoreImageTitle(const RestoreImageName& name);

}  // namespace app
