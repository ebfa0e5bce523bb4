#pragma once
// What a view can do with a node of the current document, whichever page shows it: reveal it, show
// it on the Map page, preview it, copy its path, open its menu. The application model gives it; a
// view that takes only this and the features it shows sees nothing else of the model.
#include <optional>
#include <string>

#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"

namespace app {

class NodeActions {
public:
    virtual ~NodeActions() = default;
    /// Whether the node belongs to the current document.
    virtual bool isInsideDocument(NodeID node) const = 0;
    /// Shows the node in the file manager.
    virtual void revealInFileManager(NodeID node) = 0;
    /// The alert of a reveal that nothing could show: the item's name and the folder it is in.
    virtual void revealFailed(const std::string& fileURL) = 0;
    /// Shows the node on the Map page: the Overview, no search, the node selected.
    virtual void showInMap(NodeID node) = 0;
    /// Previews the node (the map tools' Quick Look).
    virtual void quickLook(NodeID node) = 0;
    /// Copies the node's path (its file URL when the name bytes are not UTF-8).
    virtual void copyPath(NodeID node) = 0;
    /// The node's menu; every action runs only while the model lives and the document is the same.
    virtual MenuSpec contextMenu(NodeID node) = 0;

protected:
    NodeActions() = default;
    NodeActions(const NodeActions&) = default;
    NodeActions& operator=(const NodeActions&) = default;
};

}  // namespace app
