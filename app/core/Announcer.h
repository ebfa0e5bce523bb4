#pragma once
// Short announcements of the application ("Scan finished…"): each is logged and shown in the
// main window's status bar. The model speaks through its environment's `announce`, which the
// program points at the one announcer.

#include <QObject>
#include <QString>
#include <string>

#include "platform/Logger.h"

namespace app {

class Announcer final : public QObject {
    Q_OBJECT

public:
    explicit Announcer(platform::Logger logger, QObject* parent = nullptr);

    /// Logs the text and tells the windows; callable from the main thread only.
    void announce(const std::string& text);
    /// The last announcement (empty before the first).
    const QString& last() const { return last_; }

Q_SIGNALS:
    void announced(const QString& text);

private:
    platform::Logger logger_;
    QString last_;
};

}  // namespace app
