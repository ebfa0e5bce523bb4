/*
 * Maps symbol names used across the views to icons the desktop can draw. A lookup scans one fixed
 * table, prefers the icon of the current desktop theme and falls back to a standard icon of the Qt
 * style. The table is plain data with no icons in it, so the choice between theme and style is
 * made again at each lookup.
 */
#include "app/views/Symbols.h"

#include <QApplication>

namespace app {

const std::vector<SymbolIcon>& symbolTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. Each row holds the symbol name that callers pass, the theme icon name and
    // the style's fallback. Symbols are distinct, but theme names and fallbacks may repeat, as the
    // three rows that use "phone" do.
    static const std::vector<SymbolIcon> table{
        // toolbar and menus
        {"chevron.backward", "go-previous", QStyle::SP_ArrowBack},
        {"stop.fill", "process-stop", QStyle::SP_BrowserStop},
        {"arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
        {"rectangle.split.2x2", "view-grid", QStyle::SP_FileDialogContentsView},
        {"circle.circle", "view-statistics", QStyle::SP_DialogResetButton},
        {"list.bullet.indent", "view-list-tree", QStyle::SP_FileDialogDetailedView},
        {"paintpalette", "applications-graphics", QStyle::SP_DesktopIcon},
        {"wrench.and.screwdriver", "applications-utilities", QStyle::SP_FileDialogListView},
        {"waveform.path.ecg", "utilities-system-monitor", QStyle::SP_ComputerIcon},
        {"arrow.up.forward.app", "utilities-system-monitor", QStyle::SP_ComputerIcon},
        {"sun.max", "weather-clear", QStyle::SP_DialogYesButton},
        {"moon", "weather-clear-night", QStyle::SP_DialogNoButton},
        {"sidebar.trailing", "view-right-pane", QStyle::SP_FileDialogInfoView},
        {"xmark.circle.fill", "window-close", QStyle::SP_DialogCloseButton},
        // sidebar
        {"folder.badge.plus", "folder-new", QStyle::SP_FileDialogNewFolder},
        {"internaldrive", "drive-harddisk", QStyle::SP_DriveHDIcon},
        {"house", "user-home", QStyle::SP_DirHomeIcon},
        {"folder", "folder", QStyle::SP_DirIcon},
        {"externaldrive", "drive-removable-media", QStyle::SP_DriveFDIcon},
        {"externaldrive.connected.to.line.below", "drive-harddisk", QStyle::SP_DriveNetIcon},
        {"checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"trash", "user-trash", QStyle::SP_TrashIcon},
        {"trash.fill", "user-trash-full", QStyle::SP_TrashIcon},
        {"clock.arrow.circlepath", "document-open-recent", QStyle::SP_BrowserReload},
        // pages
        {"gearshape.2", "preferences-system", QStyle::SP_ComputerIcon},
        {"hammer", "applications-development", QStyle::SP_FileDialogDetailedView},
        {"rectangle.stack.person.crop", "folder-documents", QStyle::SP_DirIcon},
        {"chart.line.uptrend.xyaxis", "office-chart-line", QStyle::SP_FileDialogInfoView},
        {"square.grid.2x2", "applications-other", QStyle::SP_FileDialogContentsView},
        {"clock.arrow.trianglehead.counterclockwise.rotate.90", "document-revert", QStyle::SP_BrowserReload},
        {"iphone", "phone", QStyle::SP_DriveCDIcon},
        {"shippingbox", "package-x-generic", QStyle::SP_DriveCDIcon},
        {"rectangle.portrait", "phone", QStyle::SP_DriveCDIcon},
        {"archivebox", "folder-download", QStyle::SP_DirIcon},
        {"cpu", "cpu", QStyle::SP_ComputerIcon},
        {"ipad.and.iphone", "phone", QStyle::SP_DriveCDIcon},
        {"message", "internet-chat", QStyle::SP_MessageBoxInformation},
        {"envelope", "mail-message", QStyle::SP_MessageBoxInformation},
        {"arrow.down.app", "system-software-install", QStyle::SP_ArrowDown},
        {"doc.badge.clock", "document-open-recent", QStyle::SP_FileIcon},
        // cleanup review, result and history
        {"arrow.uturn.backward.circle", "edit-undo", QStyle::SP_ArrowBack},
        {"terminal", "utilities-terminal", QStyle::SP_ComputerIcon},
        {"lock", "changes-prevent", QStyle::SP_MessageBoxWarning},
        {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"app", "application-x-executable", QStyle::SP_DesktopIcon},
        {"clock", "appointment-soon", QStyle::SP_BrowserReload},
        // the Map page
        {"chevron.right", "go-next", QStyle::SP_ArrowRight},
        {"highlighter", "format-text-highlight", QStyle::SP_DialogApplyButton},
        {"tray.full", "mail-folder-inbox", QStyle::SP_DirOpenIcon},
        {"lock.shield", "security-medium", QStyle::SP_MessageBoxWarning},
        {"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    };
    return table;
}

// The symbol must match a row exactly, including case. For example "chevron.right" gives the
// theme's "go-next" when the theme has it, and otherwise the style's SP_ArrowRight.
QIcon symbolIcon(std::string_view symbol) {
    for (const auto& entry : symbolTable()) {
        if (entry.symbol != symbol) continue;
        const QString name = QString::fromLatin1(entry.themeName);
        // Asking first matters because fromTheme returns an empty icon for a name the theme lacks,
        // which would leave a button blank instead of reaching the fallback.
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        // The style belongs to the application object, so a QApplication has to exist before this
        // is reached.
        return QApplication::style()->standardIcon(entry.fallback);
    }
    // An unknown symbol gives a null icon rather than an error. A new symbol therefore needs a row
    // in the table before it shows anything.
    return {};
}

}  // namespace app
