#pragma once
// What a file's name says about its content: the type its extension declares (never the bytes),
// sorted into the kinds of message attachments, and the type's description. Each extension is
// looked up once per object; use one object for one page build (it is not shared across threads).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/hubs/AppleDataReaders.h"

namespace app {

class FileTypes {
public:
    struct Type {
        /// Photos for images, videos for movies and video, audio for sound, other for the rest and
        /// for names whose extension declares no known type.
        AttachmentKind kind = AttachmentKind::other;
        /// The type's description in the current language ("PNG image"); none when no type is known.
        std::optional<std::string> description;
    };

    /// The type the extension of the file name declares; a name without an extension has none.
    const Type& ofName(std::string_view name);

private:
    std::unordered_map<std::string, Type> byExtension_;
    Type none_;
};

}  // namespace app
