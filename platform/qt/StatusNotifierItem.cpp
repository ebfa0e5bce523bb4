/*
 * Shows a tray icon with a menu on the session bus by answering two D-Bus interfaces by hand,
 * org.kde.StatusNotifierItem for the icon and com.canonical.dbusmenu for its menu. The setters
 * store state in the item and emit a change signal; hosts then read that state back through two
 * virtual objects that hold a reference to the item. Clicks come the other way, as method calls
 * that are answered first and turned into queued Qt signals. Nothing reaches the bus until `show`
 * has registered both objects and the name; it then announces the item to the panel's watcher,
 * again whenever that watcher reappears.
 */
#include "platform/qt/StatusNotifierItem.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QMetaObject>
#include <QtEndian>
#include <atomic>
#include <optional>

namespace {

// ---- the types the item and its menu send ----

/// One picture: (iiay).
struct ItemPixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel in the order alpha, red, green, blue, rows from the top without padding,
    // so the size is width * height * 4; `statusNotifierPixels` makes them.
    QByteArray pixels;
};
using ItemPixmaps = QList<ItemPixmap>;

/// The tooltip: (sa(iiay)ss) — an icon name, pictures, a title and a text.
struct ItemToolTip {
    QString iconName;
    ItemPixmaps pixmaps;
    QString title;
    QString text;
};

/// One entry of the menu's layout: (ia{sv}av), its children wrapped in variants.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    // A D-Bus signature can't refer to itself, so on the wire each child travels in a variant that
    // carries its own signature, and the type's signature stays finite.
    QList<MenuLayout> children;
};

/// An entry's properties: (ia{sv}).
struct MenuEntryProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuEntryPropertiesList = QList<MenuEntryProperties>;

/// One event of a group: (isvu).
struct MenuEvent {
    int id = 0;
    // Only "clicked" has an effect, in `MenuObject::handleEvent`; other events are accepted and
    // ignored.
    QString eventId;
    // This and the timestamp are read only because the structure on the wire has them; nothing
    // acts on their values.
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEvents = QList<MenuEvent>;

}  // namespace

// These specialise a template of Qt at global scope, which is why the unnamed namespace is closed
// before them and opened again after. They must come before the first use of the types in a
// QVariant.
Q_DECLARE_METATYPE(ItemPixmap)
Q_DECLARE_METATYPE(ItemToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuEntryProperties)
Q_DECLARE_METATYPE(MenuEvent)

namespace {

// The order of the fields here is the wire format: it gives the signature (iiay) that `introspect`
// promises. A change of order or type has to be made in the reading operator and in the
// introspection text as well.
QDBusArgument& operator<<(QDBusArgument& argument, const ItemPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}
// The item only sends pictures, but registering a type with Qt D-Bus needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, ItemPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

// The nested picture list goes through the operator for `ItemPixmap`, which gives the a(iiay) in
// the middle of (sa(iiay)ss).
QDBusArgument& operator<<(QDBusArgument& argument, const ItemToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ItemToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// Writes a node and, through the variants, its whole subtree: marshalling a child's variant comes
// back to this operator, and a node without children ends the recursion.
QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The element type is named explicitly so that an empty array still has the signature "av".
    // Without it a menu with no entries, or an entry without children, could not be described.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : layout.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}
// The mirror of the writing operator: each child is unwrapped from its variant and cast, which
// calls this operator again for the level below.
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // Reading into a layout that was used before replaces its children rather than adding to them.
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEntryProperties& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}
// Needed for the registration of the type; the menu itself only sends these.
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEntryProperties& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}
// Used on incoming data: `EventGroup` casts its argument to a list of these, so the order must
// match (isvu).
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// Makes the structures known to Qt D-Bus, without which they can be neither sent in a QVariant nor
// cast from an argument. The initialiser of a local static runs once in the process, however many
// items are built, and later calls do nothing.
void registerTypes() {
    static const bool registered = [] {
        // Types that others contain come first: the tooltip's signature, for one, is built from
        // that of the picture list.
        qDBusRegisterMetaType<ItemPixmap>();
        qDBusRegisterMetaType<ItemPixmaps>();
        qDBusRegisterMetaType<ItemToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuEntryProperties>();
        qDBusRegisterMetaType<MenuEntryPropertiesList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEvents>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)registered;
}

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The watcher uses the same name for its bus service and for its interface, so
// `registerWithWatcher` passes this one for both.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Counts the items built in this process, shown or not, so that each gets a bus name of its own:
// in process 4321 the first is "org.kde.StatusNotifierItem-4321-1" and the second ends in
// "-4321-2".
std::atomic<int> itemCount{0};

}  // namespace

namespace platform {

// Turns a picture into the bytes of `ItemPixmap`. The conversion to ARGB32 first gives one 32-bit
// number a pixel with alpha not multiplied in, whatever format came in; a 2 by 3 picture gives 24
// bytes and a null one gives none.
QByteArray statusNotifierPixels(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The width is widened before the multiplication so that the size isn't computed in int. The
    // bytes start uninitialised because the loops below write each of them.
    QByteArray bytes(static_cast<qsizetype>(argb.width()) * argb.height() * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<quint32*>(bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // Qt keeps a pixel as a number in the machine's byte order, while the bus wants alpha
        // first. Half-transparent red, 0x80FF0000, is stored as 00 00 FF 80 on a little-endian
        // machine and leaves here as 80 FF 00 00.
        for (int x = 0; x < argb.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    return bytes;
}

// The reverse of `statusNotifierPixels`. It gives a null image unless both sides are positive and
// the byte count fits exactly: 2 by 2 needs 16 bytes, and 15 or 17 are refused. The loops rely on
// this check, since they read without testing for the end.
QImage imageFromStatusNotifierPixels(int width, int height, const QByteArray& pixels) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<qsizetype>(width) * height * 4) return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const quint32*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        // Each row is fetched anew from the image, so the copy doesn't depend on how the image
        // lays its rows out in memory, while the input is read straight through.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qFromBigEndian(*in++);
    }
    return image;
}

// ---- the item ----

class StatusNotifierItem::ItemObject final : public QDBusVirtualObject {
public:
    explicit ItemObject(StatusNotifierItem& owner) : owner_(owner) {}

    // Describes the interface to callers that ask; Qt doesn't check it against the code. A new
    // property has to be added here, in `property` and in the list of names in `answerProperties`;
    // a new method here and in `handleMessage`.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\">"
            "<property name=\"Category\" type=\"s\" access=\"read\"/>"
            "<property name=\"Id\" type=\"s\" access=\"read\"/>"
            "<property name=\"Title\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
            "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
            "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
            "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
            "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
            "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
            "<property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>"
            "<property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>"
            "<property name=\"XAyatanaOrderingIndex\" type=\"u\" access=\"read\"/>"
            "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
            "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
            "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
            "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
            "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
            "<signal name=\"XAyatanaNewLabel\"><arg name=\"label\" type=\"s\"/><arg name=\"guide\" type=\"s\"/>"
            "</signal>"
            "</interface>");
    }

    // Returning true means the message was dealt with, reply included; false leaves it to Qt
    // D-Bus, which is right for an interface or method unknown here. A message that names no
    // interface is accepted, since D-Bus lets callers leave it out of a method call.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == propertiesInterface) return answerProperties(message, connection);
        if (message.interface() != itemInterface && !message.interface().isEmpty()) return false;
        const QString& member = message.member();
        // The position the host passes along. A call with fewer than two arguments counts as (0,
        // 0) instead of being refused.
        const auto point = [&] {
            const auto arguments = message.arguments();
            return arguments.size() >= 2 ? QPoint(arguments[0].toInt(), arguments[1].toInt()) : QPoint();
        };
        // The signals are emitted once the host has its answer.
        if (member == QLatin1String("Activate")) {
            const QPoint at = point();
            // Queuing keeps a slot that runs long, such as one that opens a menu, from holding up
            // the host's reply. The owner is the context object, so the call is dropped if the
            // owner is gone by then, along with the `this` it captures.
            QMetaObject::invokeMethod(
                &owner_, [this, at] { Q_EMIT owner_.activated(at); }, Qt::QueuedConnection);
        } else if (member == QLatin1String("SecondaryActivate")) {
            const QPoint at = point();
            QMetaObject::invokeMethod(
                &owner_, [this, at] { Q_EMIT owner_.secondaryActivated(at); }, Qt::QueuedConnection);
        } else if (member == QLatin1String("ContextMenu")) {
            const QPoint at = point();
            QMetaObject::invokeMethod(
                &owner_, [this, at] { Q_EMIT owner_.contextMenuRequested(at); }, Qt::QueuedConnection);
        } else if (member != QLatin1String("Scroll")) {
            return false;
        }
        connection.send(message.createReply());
        return true;
    }

private:
    // The value of one property, or an invalid QVariant for an unknown name, which `Get` turns
    // into an error. The C++ type of each value decides its D-Bus type, so it has to agree with
    // the introspection: 0 goes out as "i" but 0u as "u".
    QVariant property(const QString& name) const {
        // Converted anew on each call, before the name is looked at, so the pictures are current
        // but any property read pays for them. The icon and the tooltip share the result.
        ItemPixmaps pictures;
        for (const QImage& picture : owner_.pictures_)
            pictures.append(ItemPixmap{picture.width(), picture.height(), statusNotifierPixels(picture)});
        if (name == QLatin1String("Category")) return QStringLiteral("ApplicationStatus");
        if (name == QLatin1String("Id")) return owner_.id_;
        if (name == QLatin1String("Title")) return owner_.title_;
        if (name == QLatin1String("Status")) return QStringLiteral("Active");
        if (name == QLatin1String("WindowId")) return 0;
        if (name == QLatin1String("IconThemePath") || name == QLatin1String("IconName") ||
            name == QLatin1String("OverlayIconName") || name == QLatin1String("AttentionIconName") ||
            name == QLatin1String("AttentionMovieName"))
            return QString();
        if (name == QLatin1String("Menu"))
            return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(StatusNotifierItem::menuPath)));
        if (name == QLatin1String("ItemIsMenu")) return false;
        if (name == QLatin1String("IconPixmap")) return QVariant::fromValue(pictures);
        if (name == QLatin1String("OverlayIconPixmap") || name == QLatin1String("AttentionIconPixmap"))
            return QVariant::fromValue(ItemPixmaps{});
        if (name == QLatin1String("ToolTip"))
            return QVariant::fromValue(ItemToolTip{QString(), pictures, owner_.toolTipTitle_, owner_.toolTipText_});
        if (name == QLatin1String("XAyatanaLabel")) return owner_.label_;
        if (name == QLatin1String("XAyatanaLabelGuide")) return owner_.labelGuide_;
        if (name == QLatin1String("XAyatanaOrderingIndex")) return 0u;
        return {};
    }

    // Serves org.freedesktop.DBus.Properties for the item. It sends a reply on each path and so
    // returns true throughout.
    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection) const {
        const auto arguments = message.arguments();
        const QString interface = arguments.value(0).toString();
        if (message.member() == QLatin1String("GetAll")) {
            QVariantMap all;
            // A question about some other interface gets an empty map here, whereas `Get` answers
            // it with an error.
            if (interface == itemInterface || interface.isEmpty()) {
                for (const char* name : {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "Menu",
                                         "ItemIsMenu", "IconName", "IconPixmap", "OverlayIconName", "OverlayIconPixmap",
                                         "AttentionIconName", "AttentionIconPixmap", "AttentionMovieName", "ToolTip",
                                         "XAyatanaLabel", "XAyatanaLabelGuide", "XAyatanaOrderingIndex"})
                    all.insert(QString::fromLatin1(name), property(QString::fromLatin1(name)));
            }
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const QVariant value = property(arguments.value(1).toString());
            if (!value.isValid() || (interface != itemInterface && !interface.isEmpty())) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                         QStringLiteral("No such property")));
            } else {
                // `Get` must return a variant, so the value is wrapped in QDBusVariant; sent bare,
                // a title would arrive as "s" where the caller expects "v".
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            }
            return true;
        }
        // Whatever is neither `Get` nor `GetAll` ends here, above all `Set`: the values change
        // only through the setters of `StatusNotifierItem`.
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                 QStringLiteral("The item's properties are read-only")));
        return true;
    }

    StatusNotifierItem& owner_;
};

// ---- the menu ----

class StatusNotifierItem::MenuObject final : public QDBusVirtualObject {
public:
    explicit MenuObject(StatusNotifierItem& owner) : owner_(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"com.canonical.dbusmenu\">"
            "<property name=\"Version\" type=\"u\" access=\"read\"/>"
            "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
            "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
            "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
            "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
            "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
            "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
            "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
            "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
            "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
            "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"s\" name=\"name\" direction=\"in\"/><arg type=\"v\" name=\"value\" direction=\"out\"/>"
            "</method>"
            "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"s\" name=\"eventId\" direction=\"in\"/><arg type=\"v\" name=\"data\" direction=\"in\"/>"
            "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
            "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
            "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
            "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
            "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
            "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
            "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
            "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" name=\"updatedProps\"/>"
            "<arg type=\"a(ias)\" name=\"removedProps\"/></signal>"
            "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/><arg type=\"i\" name=\"parent\"/>"
            "</signal>"
            "<signal name=\"ItemActivationRequested\"><arg type=\"i\" name=\"id\"/>"
            "<arg type=\"u\" name=\"timestamp\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto arguments = message.arguments();
        const QString& member = message.member();
        // The properties are fixed apart from the text direction, so the map is built for each
        // question. The interface argument isn't looked at, and `Set` gets the same error as an
        // unknown name.
        if (message.interface() == propertiesInterface) {
            const QString name = arguments.value(1).toString();
            // The menu's texts read in the direction of the program's language.
            QVariantMap all{{QStringLiteral("Version"), 3u},
                            {QStringLiteral("TextDirection"),
                             QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr")},
                            {QStringLiteral("Status"), QStringLiteral("normal")},
                            {QStringLiteral("IconThemePath"), QStringList()}};
            if (member == QLatin1String("GetAll")) {
                connection.send(message.createReply(QVariant::fromValue(all)));
            } else if (member == QLatin1String("Get") && all.contains(name)) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            } else {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                         QStringLiteral("No such property")));
            }
            return true;
        }
        if (message.interface() != menuInterface && !message.interface().isEmpty()) return false;

        if (member == QLatin1String("GetLayout")) {
            // A missing argument counts as 0, the root. The depth and the wanted property names
            // are not read: the reply has all the properties and, for the root, all the entries.
            const int parent = arguments.value(0).toInt();
            QDBusMessage reply = message.createReply();
            // The revision goes with the layout so that the host can match it to the one
            // `LayoutUpdated` announced.
            reply << owner_.menuRevision_ << QVariant::fromValue(layoutOf(parent));
            connection.send(reply);
        } else if (member == QLatin1String("GetGroupProperties")) {
            const auto ids = qdbus_cast<QList<int>>(arguments.value(0));
            MenuEntryPropertiesList found;
            // Ids that match nothing are left out of the reply, so it can be shorter than the
            // question: asked for 1 and 9 in a menu of 1 to 3, it holds only 1.
            for (const int id : ids)
                if (auto properties = propertiesOf(id)) found.append(MenuEntryProperties{id, *properties});
            connection.send(message.createReply(QVariant::fromValue(found)));
        } else if (member == QLatin1String("GetProperty")) {
            const auto properties = propertiesOf(arguments.value(0).toInt());
            const QString name = arguments.value(1).toString();
            if (!properties || !properties->contains(name)) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("No such entry or property")));
            } else {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties->value(name)))));
            }
        } else if (member == QLatin1String("Event")) {
            handleEvent(arguments.value(0).toInt(), arguments.value(1).toString());
            connection.send(message.createReply());
        } else if (member == QLatin1String("EventGroup")) {
            QList<int> errors;
            // Each event is handled by itself, and an unknown id doesn't stop the rest. With
            // entries 1 and 2, clicks on 1 and 7 trigger 1 and return [7].
            for (const MenuEvent& event : qdbus_cast<MenuEvents>(arguments.value(0))) {
                if (!propertiesOf(event.id)) errors.append(event.id);
                handleEvent(event.id, event.eventId);
            }
            connection.send(message.createReply(QVariant::fromValue(errors)));
        } else if (member == QLatin1String("AboutToShow")) {
            // False tells the host that its layout needs no refresh before it opens the menu;
            // changes are announced by `setMenu` as they happen.
            connection.send(message.createReply(false));
        } else if (member == QLatin1String("AboutToShowGroup")) {
            QDBusMessage reply = message.createReply();
            reply << QVariant::fromValue(QList<int>()) << QVariant::fromValue(QList<int>());
            connection.send(reply);
        } else {
            return false;
        }
        return true;
    }

private:
    // The properties of the root or of the first entry with the id, and nullopt when there is
    // none, which callers also use as the test for an unknown id. Because 0 is answered before the
    // entries are searched, an entry has to have another id to be described as itself.
    std::optional<QVariantMap> propertiesOf(int id) const {
        if (id == 0) return QVariantMap{{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        for (const TrayMenuEntry& entry : owner_.entries_) {
            if (entry.id != id) continue;
            // A separator carries only its type; its label and enabled state are not sent.
            if (entry.separator) return QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}};
            return QVariantMap{{QStringLiteral("label"), entry.label},
                               {QStringLiteral("enabled"), entry.enabled},
                               {QStringLiteral("visible"), true}};
        }
        return std::nullopt;
    }

    // The node for an id, with children only for the root. An unknown id gives a node with that
    // id, no properties and no children, not an error.
    MenuLayout layoutOf(int parent) const {
        MenuLayout layout{parent, propertiesOf(parent).value_or(QVariantMap()), {}};
        if (parent != 0) return layout;
        for (const TrayMenuEntry& entry : owner_.entries_)
            layout.children.append(MenuLayout{entry.id, *propertiesOf(entry.id), {}});
        // The dereference above holds because each id comes from the very list that `propertiesOf`
        // searches.
        return layout;
    }

    // Acts on a click only if the entry exists now, is enabled and isn't a separator. The host may
    // still show an older menu, so its word alone isn't enough; a click that fails the test is
    // dropped silently.
    void handleEvent(int id, const QString& event) {
        if (event != QLatin1String("clicked")) return;
        for (const TrayMenuEntry& entry : owner_.entries_) {
            if (entry.id != id || entry.separator || !entry.enabled) continue;
            // Queued, so that a slot which calls `setMenu` doesn't replace the entries while this
            // loop walks them, and so that the reply goes out first.
            QMetaObject::invokeMethod(
                &owner_, [this, id] { Q_EMIT owner_.menuTriggered(id); }, Qt::QueuedConnection);
        }
    }

    StatusNotifierItem& owner_;
};

// ---- the item's life on the bus ----

StatusNotifierItem::StatusNotifierItem(QString id, QDBusConnection bus, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      bus_(std::move(bus)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++itemCount)),
      item_(std::make_unique<ItemObject>(*this)),
      menuObject_(std::make_unique<MenuObject>(*this)) {
    // Done before any object can be registered, so the types are known by the time a host asks its
    // first question.
    registerTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    // An item that was never shown has put nothing on the bus. Otherwise the paths are withdrawn
    // here, while `item_` and `menuObject_` still exist: members are destroyed only after this
    // body has run.
    if (!shown_) return;
    bus_.unregisterObject(QString::fromLatin1(itemPath));
    bus_.unregisterObject(QString::fromLatin1(menuPath));
    bus_.unregisterService(service_);
}

// Puts the item on the bus; calling it again once it is shown changes nothing. True means that the
// objects and the name are in place, not that a panel shows the icon: that is known only when
// `registered` is emitted. After false the item counts as not shown, so the call can be repeated.
bool StatusNotifierItem::show() {
    if (shown_) return true;
    if (!bus_.isConnected()) return false;
    // The name comes last, so whoever sees it appear finds both objects ready to answer. The first
    // step that fails skips the rest.
    if (!bus_.registerVirtualObject(QString::fromLatin1(itemPath), item_.get()) ||
        !bus_.registerVirtualObject(QString::fromLatin1(menuPath), menuObject_.get()) ||
        !bus_.registerService(service_)) {
        bus_.unregisterObject(QString::fromLatin1(itemPath));
        bus_.unregisterObject(QString::fromLatin1(menuPath));
        return false;
    }
    // Set before the watcher is told, since `emitSignal` stays silent without it and a change made
    // from here on has to be announced.
    shown_ = true;
    // A panel that starts (or restarts) after the item: register with its watcher then.
    watcher_ = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // Connected before the first attempt below, so a panel that starts in between isn't missed. A
    // new watcher knows nothing of earlier registrations, hence the flag is cleared and the item
    // announced again.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        registered_ = false;
        registerWithWatcher();
    });
    registerWithWatcher();
    return true;
}

// Gives the watcher this item's bus name without waiting for the answer, so a slow or absent panel
// can't block the program. It runs once from `show` and again for each watcher that appears, so
// `registered` can be emitted more than once.
void StatusNotifierItem::registerWithWatcher() {
    auto call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                               QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Parented to the item, so a call still pending when the item is destroyed goes with it and
    // its handler no longer runs.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        // Deleted later, not at once, because the handler runs inside a signal of this very
        // object.
        finished->deleteLater();
        if (finished->isError()) return;  // no watcher yet: registered when one appears
        registered_ = true;
        Q_EMIT registered();
    });
}

// Before `show` this does nothing, and nothing is lost: the setters keep the values in fields,
// which a host reads in full when it first finds the item.
void StatusNotifierItem::emitSignal(const char* path, const char* interface, const char* name,
                                    const QVariantList& arguments) {
    if (!shown_) return;
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                             QString::fromLatin1(name));
    signal.setArguments(arguments);
    bus_.send(signal);
}

// Like the other setters, it returns early when nothing changed, sparing hosts a needless reread.
// The field is set before the signal, which carries no value: a host answers it by reading `Title`
// and must find the new text.
void StatusNotifierItem::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emitSignal(itemPath, "org.kde.StatusNotifierItem", "NewTitle");
}

// The comparison covers the pictures' content, so an equal picture made afresh sends no signal.
void StatusNotifierItem::setIcon(const QList<QImage>& pictures) {
    if (pictures == pictures_) return;
    pictures_ = pictures;
    emitSignal(itemPath, "org.kde.StatusNotifierItem", "NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == toolTipTitle_ && text == toolTipText_) return;
    toolTipTitle_ = title;
    toolTipText_ = text;
    emitSignal(itemPath, "org.kde.StatusNotifierItem", "NewToolTip");
}

// A change of either text sends both. Unlike the title's signal this one carries the new values,
// label first and then guide, in the order the introspection gives.
void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == labelGuide_) return;
    label_ = label;
    labelGuide_ = guide;
    emitSignal(itemPath, "org.kde.StatusNotifierItem", "XAyatanaNewLabel", {label, guide});
}

// Replaces the whole menu; there is no signal for a single entry. A changed label or enabled state
// counts as a new layout too if the entries' comparison sees it.
void StatusNotifierItem::setMenu(const QList<TrayMenuEntry>& entries) {
    if (entries == entries_) return;
    entries_ = entries;
    // Raised before the signal so that the announcement and the next `GetLayout` agree: after
    // revision 4 the signal carries 5 and parent 0, the root, which tells the host to fetch the
    // whole menu again. It also counts changes made before the item is shown.
    ++menuRevision_;
    emitSignal(menuPath, "com.canonical.dbusmenu", "LayoutUpdated", {menuRevision_, 0});
}

}  // namespace platform

#include "moc_StatusNotifierItem.cpp"
