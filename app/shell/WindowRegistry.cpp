/*
 * Keeps declared windows by identifier and makes each one on demand. A declaration stores a
 * recipe, and opening runs it, dresses the new widget with title, size and closing keys, and
 * remembers it. The entry holds a guarded pointer that turns null when the widget is deleted,
 * which is how a closed window comes to be made anew.
 */
#include "app/shell/WindowRegistry.h"

#include <QAction>
#include <QKeySequence>

#include "app/core/FormKit.h"

namespace app {

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry() = default;

void WindowRegistry::add(std::string id, QString title, QSize size, Factory make) {
    // Declaring an identifier again replaces its entry and drops the pointer to a window made from
    // the old one.
    entries_[std::move(id)] = Entry{std::move(title), size, std::move(make), nullptr};
}

QWidget* WindowRegistry::open(const std::string& id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return nullptr;
    auto& entry = found->second;
    if (!entry.window) {
        QWidget* window = entry.make();
        if (!window) return nullptr;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(entry.title);
        // expandedTo takes the larger of each dimension: 300x200 with a minimum hint of 400x100
        // gives 400x200.
        window->resize((entry.size.isValid() ? entry.size : window->sizeHint()).expandedTo(window->minimumSizeHint()));
        if (id != "main") {
            // Esc and the desktop's Close key (Ctrl+W) close a secondary window.
            auto* close = new QAction(window);
            close->setObjectName(QStringLiteral("closeWindow"));
            close->setShortcuts(uniqueShortcuts(
                {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence::Close}));
            close->setShortcutContext(Qt::WindowShortcut);
            connect(close, &QAction::triggered, window, &QWidget::close);
            window->addAction(close);
        }
        entry.window = window;
        window->show();
        // Emitted when a window has been made, not when an open one is raised.
        Q_EMIT opened(QString::fromStdString(id));
    } else {
        entry.window->show();
        if (entry.window->isMinimized()) entry.window->showNormal();
    }
    entry.window->raise();
    entry.window->activateWindow();
    return entry.window;
}

QWidget* WindowRegistry::window(const std::string& id) const {
    auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.window.data();
}

void WindowRegistry::closeAll() {
    for (auto& [id, entry] : entries_)
        if (entry.window) entry.window->close();
}

}  // namespace app

#include "moc_WindowRegistry.cpp"
