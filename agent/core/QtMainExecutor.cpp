/*
 * Queues each closure as an event for the application object's thread, so post() returns before
 * the closure runs, even there.
 */
#include "agent/core/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>

namespace agent {

void QtMainExecutor::post(support::Closure work) {
    auto shared = std::make_shared<support::Closure>(std::move(work));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [shared] { (*shared)(); }, Qt::QueuedConnection);
}

}  // namespace agent
