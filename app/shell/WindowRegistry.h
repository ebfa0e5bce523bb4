#pragma once
// The application's windows by identifier, each open at most once: opening a window that is open
// brings it forward. A closed window is deleted and forgotten, so the next opening makes it anew.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

namespace app {

class WindowRegistry final : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;

    explicit WindowRegistry(QObject* parent = nullptr);
    ~WindowRegistry() override;

    /// Declares a window: its title, its first size (an invalid size: the window's own size hint)
    /// and what makes its content. Every window but "main" closes with Esc and Ctrl+W.
    void add(std::string id, QString title, QSize size, Factory make);
    /// Shows the window, making it when it is not open; gives it (nullptr for an unknown id).
    QWidget* open(const std::string& id);
    /// The open window, or nullptr.
    QWidget* window(const std::string& id) const;
    /// Closes every open window.
    void closeAll();

Q_SIGNALS:
    void opened(const QString& id);

private:
    struct Entry {
        QString title;
        QSize size;
        Factory make;
        QPointer<QWidget> window;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace app
