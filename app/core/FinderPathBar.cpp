/*
 * Shows a file URL as a row of flat buttons with separators between them. A new URL makes setUrl
 * discard the old row and build another from pathBarComponents; a click then reaches onSelect, if
 * one is set. The layout's last item is a stretch that outlives the rebuilds and keeps the path at
 * the left.
 */
#include "app/core/FinderPathBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/core/Preview.h"
#include "app/core/SmallControls.h"

namespace app {

FinderPathBar::FinderPathBar(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addStretch(1);
    // Gives way before its neighbours: the bar may be narrower than its buttons.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(tr("Path"));
}

void FinderPathBar::setUrl(const std::string& url) {
    // hasUrl_ tells an empty URL already shown from no URL set yet.
    if (hasUrl_ && url == url_) return;
    hasUrl_ = true;
    url_ = url;
    // Stops at the stretch. Taking an item leaves its widget alive, so the two are disposed of
    // separately.
    while (row_->count() > 1) {
        QLayoutItem* item = row_->takeAt(0);
        retireWidget(item->widget());
        delete item;
    }
    const auto components = pathBarComponents(url);
    int at = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto& component = components[i];
        if (i > 0) {
            auto* separator = new QLabel(QStringLiteral("\u203A"), this);
            separator->setEnabled(false);
            separator->setAccessibleName(QString());
            row_->insertWidget(at++, separator);
        }
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(QString::fromStdString(component.title));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setObjectName(QStringLiteral("pathComponent"));
        // The handler needs its own copy, since `components` ends with this call.
        const std::string componentURL = component.url;
        connect(button, &QToolButton::clicked, this, [this, componentURL] {
            if (onSelect) onSelect(componentURL);
        });
        row_->insertWidget(at++, button);
    }
}

}  // namespace app

#include "moc_FinderPathBar.cpp"
