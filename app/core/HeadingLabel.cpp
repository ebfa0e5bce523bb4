/*
 * Makes a label announce itself to screen readers as a heading, through an accessibility factory
 * that the first label constructed registers for the whole process.
 */
#include "app/core/HeadingLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace app {

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            // Qt offers other classes to this factory too; null leaves those to the next one.
            if (className != QLatin1String("app::HeadingLabel") || !object || !object->isWidgetType()) return nullptr;
            auto* label = static_cast<QLabel*>(object);
            return new QAccessibleWidget(label, QAccessible::Heading, label->text());
        });
        return true;
    }();
    (void)installed;
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

}  // namespace app

#include "moc_HeadingLabel.cpp"
