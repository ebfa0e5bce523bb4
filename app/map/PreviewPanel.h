#pragma once
// The previewer: one shared top-level panel that shows one file (an image scaled to the screen, the
// first 64 KiB of a text file, otherwise the item's icon, name, kind and size), and the hosts that
// serve it. Each window that offers previews holds a PreviewHost; the host follows the model's
// preview request with its own PreviewController (app/core/Preview.h) and opens, switches or
// closes the panel. Space and Escape close the panel.
//
// Only regular files are read, by their raw path bytes, without following a link at the end, and
// never more than is shown, so a pipe, a device or a huge file cannot block or exhaust the preview.

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/core/Preview.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace app {

class MapToolsFeature;

/// What the panel shows of one item.
struct PreviewContent {
    PreviewKind kind = PreviewKind::facts;
    QImage image;      ///< for an image, scaled to fit the bounds
    QString text;      ///< for a text file, what was read
    QString name;      ///< the item's name, repaired for display
    QString kindName;  ///< "Folder", "PNG image", …
    QString iconName;  ///< the theme icon of its kind
    bool isFolder = false;
    std::optional<std::uint64_t> size;  ///< a regular file's size
};
/// Reads what the panel shows of the file at `path` (the file system's bytes); an image is scaled
/// down to fit `bounds`.
PreviewContent loadPreviewContent(const std::string& path, QSize bounds);

class PreviewPanel final : public QWidget {
    Q_OBJECT

public:
    /// The one panel of the application, made on first use.
    static PreviewPanel& shared();

    /// Shows the item of a file URL.
    void showURL(const std::string& url);
    const std::string& url() const { return url_; }
    const PreviewContent& content() const { return content_; }
    /// The host whose controller serves the panel (none once it closed).
    QObject* controller() const { return controller_; }
    void setController(QObject* controller) { controller_ = controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PreviewPanel();
    std::string url_;
    PreviewContent content_;
    QPointer<QObject> controller_;
    QStackedWidget* pages_ = nullptr;
    QLabel* image_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* facts_ = nullptr;
};

/// A window's server of the model's preview requests; draws nothing.
class PreviewHost final : public QWidget {
    Q_OBJECT

public:
    PreviewHost(const MapToolsFeature& mapTools, QWidget* parent);

    /// Takes the model's current request (run on each change of the request).
    void present();
    const PreviewController& controller() const { return controller_; }
    /// Whether the host's window shows a sheet (a window-modal dialog of its own).
    bool windowHasSheet() const;

private:
    void centerPanel();
    const MapToolsFeature& mapTools_;
    PreviewController controller_;
};

}  // namespace app
