#include "app/core/EvidenceDate.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include "support/Translation.h"

namespace app {

using support::trFormat;

std::string evidenceDate(support::Date date, bool withTime) {
    const QLocale locale;
    // The locale's long date without the weekday, its month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixTime() * 1000.0));
    QString out = locale.toString(when, format.trimmed());
    if (!withTime) return out.toStdString();
    //: A date, then a time of day.
    return trFormat("Inspector", "{0}, {1}")(
        out.toStdString(), locale.toString(when, locale.timeFormat(QLocale::ShortFormat)).toStdString());
}

}  // namespace app
