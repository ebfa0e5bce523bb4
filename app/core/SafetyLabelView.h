#pragma once
// The safety label of the tables and cards: the level's symbol in the level's colour beside its
// title, on one line. A painter for item delegates and a small widget.

#include <QIcon>
#include <QPalette>
#include <QWidget>

#include "app/core/SafetyLabel.h"

class QPainter;

namespace app {

/// The colour of the label's symbol under a palette (light or dark by its window colour).
QColor safetyColor(SafetyTint tint, const QPalette& palette);
/// The symbol drawn in its colour.
QIcon safetyIcon(const SafetyLabel& label, const QPalette& palette, int size);
/// Draws the label left-aligned and vertically centred in `rect`, the title elided at its end.
void paintSafetyLabel(QPainter& painter, const QRect& rect, const SafetyLabel& label, const QPalette& palette,
                      const QColor& textColor);
/// The width and height the label needs in the font.
QSize safetyLabelSize(const SafetyLabel& label, const QFont& font);

class SafetyLabelWidget final : public QWidget {
    Q_OBJECT
public:
    explicit SafetyLabelWidget(SafetyLabel label, QWidget* parent = nullptr);
    const SafetyLabel& label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SafetyLabel label_;
};

}  // namespace app
