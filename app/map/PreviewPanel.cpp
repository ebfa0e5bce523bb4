/*
 * Loads what can be shown of one file and displays it in a single shared tool window. A
 * PreviewHost reacts to a change of the model's preview request by asking its PreviewController
 * for a step, and that step opens, switches or closes the panel. For a new item the panel turns
 * the file URL into a path, loads the content synchronously and then picks the image, text or
 * facts page. The panel's controller pointer records which host it serves: the host sets it on
 * opening and the panel clears it on closing.
 */
#include "app/map/PreviewPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "app/core/Labels.h"
#include "app/map/MapToolsFeature.h"
#include "platform/ReadFile.h"
#include "support/Unicode.h"

namespace app {

namespace {

// Takes the part after the last slash, so "/a/b.txt" gives "b.txt". A path that ends in a slash,
// such as "/", would leave nothing, and then the whole path is used. The bytes may not be valid
// UTF-8, hence the repair before they become a QString.
QString displayName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name = path;
    return QString::fromStdString(support::repairedUTF8(name));
}

/// Decodes an image from its bytes, scaled down to fit the bounds; a null image when it can't.
QImage decodeImage(const std::string& bytes, QSize bounds) {
    // The array refers to the caller's bytes without copying them, so they must stay alive and
    // unchanged until the read below is done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Asking the reader for a smaller size avoids scaling a full-size image afterwards. A 4000 by
    // 3000 image in bounds of 1440 by 810 is read at 1080 by 810.
    if (size.isValid() && (size.width() > bounds.width() || size.height() > bounds.height())) {
        size.scale(bounds, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    // Checks the result again, because the size may be unknown before reading and because the
    // automatic transform comes after the scaling above. A photo read at 1080 by 810 and then
    // turned upright is 810 by 1080, too tall for 810, and shrinks once more.
    if (!image.isNull() && (image.width() > bounds.width() || image.height() > bounds.height()))
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

// Content starts as the facts kind and changes to image or text only once there is something to
// show. Every early return therefore leaves a usable facts page, whatever could not be read.
PreviewContent loadPreviewContent(const std::string& path, QSize bounds) {
    namespace fs = std::filesystem;
    PreviewContent content;
    content.name = displayName(path);
    static const QMimeDatabase mimes;
    std::error_code error;
    // Examines the item itself and not a link's target, so a link to a folder is reported as a
    // link and takes neither the folder nor the file branch.
    const auto status = fs::symlink_status(fs::path(path), error);
    if (error || !fs::exists(status)) {
        content.kindName = QCoreApplication::translate("Map", "Item");
        content.iconName = QStringLiteral("unknown");
        return content;
    }
    if (fs::is_directory(status)) {
        content.isFolder = true;
        content.kindName = QCoreApplication::translate("Map", "Folder");
        content.iconName = QStringLiteral("folder");
        return content;
    }
    if (!fs::is_regular_file(status)) {
        content.kindName = fs::is_symlink(status) ? QCoreApplication::translate("Map", "Link")
                                                  : QCoreApplication::translate("Map", "Special file");
        content.iconName = fs::is_symlink(status) ? QStringLiteral("inode-symlink") : QStringLiteral("unknown");
        return content;
    }
    // A first guess from the file name alone, which stands if the content cannot be read or is not
    // a supported image.
    const QMimeType byName = mimes.mimeTypeForFile(content.name, QMimeDatabase::MatchExtension);
    content.kindName = byName.isDefault() ? QCoreApplication::translate("Map", "Document") : byName.comment();
    content.iconName = byName.iconName();
    // If the size can't be read it stays unset: the facts page then shows the kind alone, and the
    // image branch below does not load the picture.
    const auto size = fs::file_size(fs::path(path), error);
    if (!error) content.size = size;

    // The head of the file, read without following a link and only from a regular file.
    auto head = platform::readFile(path, {.limit = previewTextLimit,
                                          .overflow = platform::ReadOptions::Overflow::truncate,
                                          .followLinks = false,
                                          .regularOnly = true});
    // An empty or unreadable file keeps the kind and icon guessed from its name.
    if (!head || head->empty()) return content;
    // A view into the buffer of head, not a copy, so it must not be used once head is moved from
    // below.
    const QByteArray headBytes = QByteArray::fromRawData(head->data(), static_cast<qsizetype>(head->size()));
    const QMimeType byContent = mimes.mimeTypeForData(headBytes);
    // True when the file is longer than what was read: a 200 KiB file with a 64 KiB head is
    // truncated, a 10 KiB file is not.
    const bool truncated = content.size && *content.size > head->size();
    // The content overrides the extension here, so a PNG named notes.txt is shown as an image. Qt
    // must also have a reader for the format; otherwise the file goes on to the text test.
    if (byContent.name().startsWith(QStringLiteral("image/")) &&
        QImageReader::supportedMimeTypes().contains(byContent.name().toUtf8())) {
        content.kindName = byContent.comment();
        content.iconName = byContent.iconName();
        // A larger image stays on the facts page with its proper kind. A truncated head is
        // replaced by a second read of the whole file under the image limit, while a head that
        // already holds the whole file is moved and not read again.
        if (content.size && *content.size <= previewImageLimit) {
            auto whole = truncated ? platform::readFile(path, {.limit = static_cast<std::size_t>(previewImageLimit),
                                                               .overflow = platform::ReadOptions::Overflow::fail,
                                                               .followLinks = false,
                                                               .regularOnly = true})
                                   : std::move(head);
            if (whole) {
                content.image = decodeImage(*whole, bounds);
                // The kind changes only after a successful decode, so a damaged image falls back
                // to its facts.
                if (!content.image.isNull()) content.kind = PreviewKind::image;
            }
        }
        return content;
    }
    if (looksLikeText(*head, truncated)) {
        content.kind = PreviewKind::text;
        content.text = QString::fromUtf8(head->data(), static_cast<qsizetype>(head->size()));
        // A character cut by the end of the read decodes as a replacement character: drop it.
        if (truncated && content.text.endsWith(QChar::ReplacementCharacter)) content.text.chop(1);
    }
    return content;
}

// The pointer becomes null if the panel is ever destroyed, and the next call then makes a new one
// instead of returning a dead object. Without a parent, the panel does not depend on the lifetime
// of the window that opened it.
PreviewPanel& PreviewPanel::shared() {
    static QPointer<PreviewPanel> panel;
    if (!panel) panel = new PreviewPanel();
    return *panel;
}

PreviewPanel::PreviewPanel() : QWidget(nullptr, Qt::Tool) {
    // Closing just hides the panel, so the same object can be shown again for the next request.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QCoreApplication::translate("Map", "Preview"));
    setAccessibleName(QCoreApplication::translate("Map", "Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    image_ = new QLabel(pages_);
    image_->setAlignment(Qt::AlignCenter);
    image_->setObjectName(QStringLiteral("previewImage"));
    pages_->addWidget(image_);

    text_ = new QPlainTextEdit(pages_);
    text_->setReadOnly(true);
    text_->setObjectName(QStringLiteral("previewText"));
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The text view handles key presses itself, and Space would scroll it, so the panel's own key
    // handler can't be relied on while the text has focus. The filter catches the closing keys
    // first.
    text_->installEventFilter(this);
    text_->viewport()->installEventFilter(this);
    pages_->addWidget(text_);

    auto* facts = new QWidget(pages_);
    auto* factsLayout = new QVBoxLayout(facts);
    factsLayout->setContentsMargins(32, 32, 32, 32);
    factsLayout->addStretch(1);
    icon_ = new QLabel(facts);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setAccessibleName(QString());
    name_ = new QLabel(facts);
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    QFont title = name_->font();
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setWeight(QFont::DemiBold);
    name_->setFont(title);
    facts_ = new QLabel(facts);
    facts_->setAlignment(Qt::AlignCenter);
    facts_->setEnabled(false);
    facts_->setObjectName(QStringLiteral("previewFacts"));
    factsLayout->addWidget(icon_);
    factsLayout->addWidget(name_);
    factsLayout->addWidget(facts_);
    factsLayout->addStretch(1);
    // This must remain the third page added, because showURL selects it by index 2.
    pages_->addWidget(facts);
}

void PreviewPanel::showURL(const std::string& url) {
    url_ = url;
    const auto path = pathOfFileURL(url);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1280, 800);
    // Three quarters of the usable screen, but at least 200 each way: 1920 by 1040 gives 1440 by
    // 780.
    const QSize bounds(std::max(available.width() * 3 / 4, 200), std::max(available.height() * 3 / 4, 200));
    // A URL that yields no file path gives default content, which shows the facts page without a
    // name.
    content_ = path ? loadPreviewContent(*path, bounds) : PreviewContent{};
    setWindowTitle(content_.name.isEmpty() ? QCoreApplication::translate("Map", "Preview") : content_.name);
    switch (content_.kind) {
        case PreviewKind::image:
            image_->setPixmap(QPixmap::fromImage(content_.image));
            pages_->setCurrentWidget(image_);
            // Each side has its own minimum, so a 32 by 32 icon gets a 240 by 160 window and a
            // 1000 by 50 strip gets 1000 by 160.
            resize(content_.image.size().expandedTo(QSize(240, 160)));
            break;
        case PreviewKind::text:
            text_->setPlainText(content_.text);
            pages_->setCurrentWidget(text_);
            // Cut to the bounds on small screens: with 800 by 600 available the window is 600 by
            // 450.
            resize(QSize(720, 560).boundedTo(bounds));
            break;
        case PreviewKind::facts: {
            const QIcon fallback = style()->standardIcon(content_.isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
            const QIcon icon = QIcon::fromTheme(content_.iconName, fallback);
            icon_->setPixmap(icon.pixmap(128, 128));
            name_->setText(content_.name);
            //: A file's kind and its size, under its name: "PNG image \u2014 2 MB".
            facts_->setText(content_.size
                                ? QCoreApplication::translate("Map", "%1 \u2014 %2")
                                      .arg(content_.kindName, QString::fromStdString(formatBytes(*content_.size)))
                                : content_.kindName);
            pages_->setCurrentIndex(2);
            resize(QSize(420, 360));
            break;
        }
    }
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Escape) {
            close();
            // Returning true keeps the key from also reaching the text view.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs for a close by key, by the window's own button or by a host, so the panel is released in
// one place and no host still counts as its owner.
void PreviewPanel::closeEvent(QCloseEvent* event) {
    controller_ = nullptr;
    QWidget::closeEvent(event);
}

// The request in force at construction is passed to the controller as its starting value. The
// constructor does not call present(), which runs on later changes.
PreviewHost::PreviewHost(const MapToolsFeature& mapTools, QWidget* parent)
    : QWidget(parent), mapTools_(mapTools), controller_(mapTools.quickLookRequest()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    connect(&mapTools_, &MapToolsFeature::quickLookRequestChanged, this, &PreviewHost::present);
}

// A dialog counts only if the window itself is its parent, it is visible and it is window-modal.
bool PreviewHost::windowHasSheet() const {
    const QWidget* window = this->window();
    if (!window) return false;
    for (const auto* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return true;
    return false;
}

void PreviewHost::present() {
    auto& panel = PreviewPanel::shared();
    // The second flag is true only if this host opened the visible panel. With two windows, the
    // host that did not open it passes true and then false.
    const PreviewController::Panel state{panel.isVisible(), panel.isVisible() && panel.controller() == this};
    switch (controller_.present(mapTools_.quickLookRequest(), windowHasSheet(), state)) {
        case PreviewController::Step::none:
            return;
        case PreviewController::Step::close:
            panel.close();
            return;
        // Replaces the content without moving the panel. Here and in the open step the URL is
        // dereferenced unchecked, so the controller must hold one whenever it returns either step.
        case PreviewController::Step::switchItem:
            panel.showURL(*controller_.url());
            return;
        case PreviewController::Step::open:
            // The order matters: ownership is set first, then showURL gives the panel its size,
            // which centerPanel needs to compute the position before the panel appears.
            panel.setController(this);
            panel.showURL(*controller_.url());
            centerPanel();
            panel.show();
            panel.raise();
            panel.activateWindow();
            return;
    }
}

void PreviewHost::centerPanel() {
    auto& panel = PreviewPanel::shared();
    const QWidget* window = this->window();
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) return;
    // A panel shown before on this screen stays where the user left it.
    if (panel.testAttribute(Qt::WA_WState_ExplicitShowHide) && panel.screen() == screen) return;
    const QRect visible = screen->availableGeometry();
    // A 420 by 360 panel on a 1920 by 1040 area at the origin, whose centre is (959, 519), goes to
    // (749, 339).
    panel.move(visible.center() - QPoint(panel.width() / 2, panel.height() / 2));
}

}  // namespace app

#include "moc_PreviewPanel.cpp"
