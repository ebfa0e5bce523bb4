/*
 * Builds the sheet's column once, in the constructor; later only showStatus changes anything, and
 * only in the status area. The widgets and layouts hang under the sheet in Qt's parent tree, so
 * the sheet deletes them and the pointers kept here are valid only while it lives. The constructor
 * picks no status itself, so a first showStatus call belongs before the sheet is shown.
 */
#include "app/core/SheetFooter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/FormKit.h"

namespace app {

namespace {
QPushButton* namedButton(const QString& title, const QString& name, QWidget* bar) {
    auto* button = formButton(title, bar);
    button->setObjectName(name);
    return button;
}
}  // namespace

SheetFooter::SheetFooter(QWidget* sheet, const Titles& titles, const QString& mainName, PutBack place) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content_ = new QVBoxLayout();
    content_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(content_, 1);
    auto* divider = new QFrame(sheet);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* bar = new QWidget(sheet);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 16, 16, 16);
    auto* status = new QWidget(bar);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new QProgressBar(status);
    // A minimum and maximum of 0 put the bar in Qt's busy state, which shows activity without a
    // percentage.
    spinner_->setRange(0, 0);
    spinner_->setFixedWidth(48);
    spinner_->setTextVisible(false);
    spinner_->setAccessibleName(QString());
    symbol_ = symbolLabel("exclamationmark.triangle", status);
    text_ = new QLabel(status);
    text_->setObjectName(QStringLiteral("status"));
    text_->setWordWrap(true);
    // Caps the wrapped text at two lines, so a long message can't make the bar taller: a line
    // spacing of 16 gives 16 * 2 + 2 = 34 pixels.
    text_->setMaximumHeight(text_->fontMetrics().lineSpacing() * 2 + 2);
    makeSecondary(text_);
    statusLayout->addWidget(spinner_);
    statusLayout->addWidget(symbol_);
    statusLayout->addWidget(text_, 1);

    putBack_ = namedButton(titles.putBack, QStringLiteral("putBack"), bar);
    cancel_ = namedButton(titles.cancel, QStringLiteral("cancel"), bar);
    main_ = namedButton(titles.main, mainName, bar);
    stop_ = namedButton(titles.stop, QStringLiteral("stop"), bar);
    done_ = namedButton(titles.done, QStringLiteral("done"), bar);
    // The status container takes the spare width and stays visible itself when showStatus hides
    // what it holds, so the buttons after it keep to the end of the bar.
    if (place == PutBack::first) {
        barLayout->addWidget(putBack_);
        barLayout->addWidget(status, 1);
    } else {
        barLayout->addWidget(status, 1);
        barLayout->addWidget(putBack_);
        barLayout->addStretch(0);
    }
    for (auto* button : {cancel_, main_, stop_, done_}) barLayout->addWidget(button);
    layout->addWidget(bar);
}

void SheetFooter::showStatus(Status status, const QString& text) {
    spinner_->setVisible(status == Status::waiting);
    symbol_->setVisible(status == Status::failed);
    text_->setVisible(status != Status::none);
    text_->setText(text);
}

}  // namespace app
