#pragma once
// A title that accessibility reads as a heading: a card's title, a page's title.

#include <QLabel>
#include <QString>

namespace app {

/// A title, wrapped, in plain text, read by accessibility as a heading.
class HeadingLabel final : public QLabel {
    Q_OBJECT

public:
    HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace app
