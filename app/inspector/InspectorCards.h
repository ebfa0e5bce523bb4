#pragma once
// The widgets of an inspector card: each section of a card model as a framed group (header, form
// rows, footer), each row as a label, a form row, a button or a navigation row.

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <functional>

#include "app/core/HeadingLabel.h"
#include "app/inspector/InspectorCardModels.h"

namespace app {

/// A flat full-width button: a title (and a line below it), a trailing value and a chevron that
/// is painted, so that accessibility reads only the title.
class NavigationRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    NavigationRowButton(QString title, QString detail, QString value, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString detail_;
    QString value_;
};

/// The card's widget: its sections top to bottom. A section drawn by a widget of its own (the
/// "Best guess" section) is asked of `placeSection`, and left out without it.
QWidget* renderCard(const CardModel& card, QWidget* parent = nullptr,
                    const std::function<QWidget*(const BestGuessPlace&, QWidget*)>& placeSection = {});

/// The icon drawn for a symbol name of the card models.
QIcon symbolIcon(const std::string& symbol, const QWidget* widget);

}  // namespace app
