/*
 * Turns a file name into an attachment kind and a description through Qt's MIME database, going by
 * the extension alone. ofName takes the extension, has lookUp ask the database the first time that
 * extension turns up, and keeps the answer in the object's map, unknown types included. Callers
 * get a reference into the object, so it has to outlive their use of the result.
 */
#include "app/hubs/FileTypes.h"

#include <QMimeDatabase>
#include <QMimeType>

#include "support/Paths.h"

namespace app {

namespace {

// Ancestors count too, so a type whose own name lacks the prefix still matches when it derives
// from one that has it.
bool isOfMedia(const QMimeType& type, const QString& prefix) {
    if (type.name().startsWith(prefix)) return true;
    const QStringList ancestors = type.allAncestors();
    for (const QString& ancestor : ancestors)
        if (ancestor.startsWith(prefix)) return true;
    return false;
}

FileTypes::Type lookUp(const std::string& extension) {
    static const QMimeDatabase database;
    // A stand-in name carries the extension alone: the look-up reads names, never contents.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + QString::fromStdString(extension),
                                                    QMimeDatabase::MatchExtension);
    FileTypes::Type found;
    // The database answers an unknown extension with its default type; returning here leaves the
    // kind as other and the description empty.
    if (!type.isValid() || type.isDefault()) return found;
    if (isOfMedia(type, QStringLiteral("image/")))
        found.kind = AttachmentKind::photos;
    else if (isOfMedia(type, QStringLiteral("video/")))
        found.kind = AttachmentKind::videos;
    else if (isOfMedia(type, QStringLiteral("audio/")))
        found.kind = AttachmentKind::audio;
    const QString comment = type.comment();
    if (!comment.isEmpty()) found.description = comment.toStdString();
    return found;
}

}  // namespace

const FileTypes::Type& FileTypes::ofName(std::string_view name) {
    std::string extension = support::pathExtension(name);
    if (extension.empty()) return none_;
    auto found = byExtension_.find(extension);
    // Map elements stay put when the map grows, so references handed out earlier remain valid.
    if (found == byExtension_.end()) found = byExtension_.emplace(extension, lookUp(extension)).first;
    return found->second;
}

}  // namespace app
