/*
 * Logs each announcement and stores it before the signal goes out, so a directly connected slot
 * already finds it in last().
 */
#include "app/core/Announcer.h"

namespace app {

Announcer::Announcer(platform::Logger logger, QObject* parent) : QObject(parent), logger_(std::move(logger)) {}

void Announcer::announce(const std::string& text) {
    logger_.notice("{}", text);
    last_ = QString::fromStdString(text);
    Q_EMIT announced(last_);
}

}  // namespace app

#include "moc_Announcer.cpp"
