#pragma once
// A file URL shown as a clickable path: one flat button per component, the root first, each
// reporting its component's exact URL (a folder's ends in "/") through `onSelect`. Names that are
// not UTF-8 show repaired; the URL reported keeps the bytes. The bar gives way before its
// neighbours when space is short.

#include <QWidget>
#include <functional>
#include <string>

class QHBoxLayout;

namespace app {

class FinderPathBar final : public QWidget {
    Q_OBJECT

public:
    explicit FinderPathBar(QWidget* parent = nullptr);

    /// Shows the URL; nothing changes when it is the one shown.
    void setUrl(const std::string& url);
    const std::string& url() const { return url_; }
    /// Called with the URL of a clicked component.
    std::function<void(const std::string& url)> onSelect;

private:
    std::string url_;
    bool hasUrl_ = false;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace app
