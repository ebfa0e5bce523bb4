#pragma once
// A program's item in the desktop's panel: a StatusNotifierItem ("org.kde.StatusNotifierItem") on
// the session bus with its menu ("com.canonical.dbusmenu"), spoken directly over QtDBus so that
// the panel gets what a person can read there:
//   - the pictures at every size a host may ask for (IconPixmap, ARGB32 in network byte order),
//     drawn by the program for each size rather than one picture squeezed into a square;
//   - a text beside the picture where the host shows one (XAyatanaLabel, with its guide, which
//     GNOME's and Ayatana's hosts display), a title and a tooltip everywhere;
//   - a context menu of plain entries.
// The item registers with the session's StatusNotifierWatcher, and again whenever a watcher
// appears (a panel that starts or restarts). Nothing here waits for the bus: calls are sent and
// their answers handled on the event loop.

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

class QDBusServiceWatcher;

namespace platform {

struct TrayMenuEntry {
    int id = 0;  ///< 1 or more; what `menuTriggered` reports
    QString label;
    bool enabled = true;
    bool separator = false;
    friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";

    /// An item known as `id` (its "Id": stable, the program's), on `bus`.
    explicit StatusNotifierItem(QString id, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    /// Puts the item and its menu on the bus and asks the panel's watcher to show it; false when the
    /// bus is not there or the names cannot be had.
    bool show();
    /// The bus name the item is served under ("org.kde.StatusNotifierItem-<pid>-<n>").
    const QString& serviceName() const noexcept { return service_; }
    /// Whether the watcher took the item (after its answer came).
    bool isRegistered() const noexcept { return registered_; }

    void setTitle(const QString& title);
    /// The pictures of the item, one per size (square, ARGB32).
    void setIcon(const QList<QImage>& pictures);
    void setToolTip(const QString& title, const QString& text);
    /// The text beside the picture, and the longest text it may take (hosts keep its width).
    void setLabel(const QString& label, const QString& guide);
    void setMenu(const QList<TrayMenuEntry>& entries);

    const QString& title() const noexcept { return title_; }
    const QList<QImage>& icon() const noexcept { return pictures_; }
    const QString& label() const noexcept { return label_; }
    const QString& toolTipTitle() const noexcept { return toolTipTitle_; }
    const QString& toolTipText() const noexcept { return toolTipText_; }
    const QList<TrayMenuEntry>& menu() const noexcept { return entries_; }

Q_SIGNALS:
    /// A click (the host's Activate), at a point of the screen when the host gives one.
    void activated(QPoint at);
    void secondaryActivated(QPoint at);
    /// The host wants a menu shown by the program itself (it does not show the exported one).
    void contextMenuRequested(QPoint at);
    /// An entry of the menu was chosen.
    void menuTriggered(int id);
    /// The watcher took the item.
    void registered();

private:
    class ItemObject;
    class MenuObject;
    friend class ItemObject;
    friend class MenuObject;

    void registerWithWatcher();
    void emitSignal(const char* path, const char* interface, const char* name, const QVariantList& arguments = {});

    QString id_;
    QDBusConnection bus_;
    QString service_;
    bool shown_ = false;
    bool registered_ = false;
    QString title_;
    QList<QImage> pictures_;
    QString toolTipTitle_;
    QString toolTipText_;
    QString label_;
    QString labelGuide_;
    QList<TrayMenuEntry> entries_;
    unsigned menuRevision_ = 1;
    std::unique_ptr<ItemObject> item_;
    std::unique_ptr<MenuObject> menuObject_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

/// A picture as the item sends it: width, height and ARGB32 pixels in network byte order.
QByteArray statusNotifierPixels(const QImage& picture);
/// The picture back from what a host receives (nothing when the sizes do not match the bytes).
QImage imageFromStatusNotifierPixels(int width, int height, const QByteArray& pixels);

}  // namespace platform
