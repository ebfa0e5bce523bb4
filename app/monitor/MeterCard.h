#pragma once
// A meter's card on the System Monitor page: a checkable button painted as a rounded card with the
// meter's symbol and title, its value in a large font, a one-minute sparkline and a caption. The
// value's changes cross-fade briefly (not with reduce motion on). Also the sparkline on its own
// and the page's symbol lookup.

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>
#include <string_view>

#include "app/monitor/SystemMonitorPresenter.h"

class QVariantAnimation;

namespace app {

/// The icon of a symbol the monitor shows, with this page's fallbacks for the symbols the shared
/// table lacks.
QIcon monitorSymbol(std::string_view symbol);
/// Draws a widget's text in the secondary colour, and again in the new one whenever the page's
/// palette changes (light and dark).
void markSecondary(QWidget* widget);
/// Gives every marked widget under `root` the secondary colour of `root`'s palette.
void refreshSecondary(QWidget* root);
/// The accent colour of a palette.
QColor accentColor(const QPalette& palette);

/// A light chart: area and line through straight segments over a fixed window and scale.
class Sparkline final : public QWidget {
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);
    void setData(MonitorPresenter::Sparkline data);
    const MonitorPresenter::Sparkline& data() const { return data_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MonitorPresenter::Sparkline data_;
};

class MeterCard final : public QAbstractButton {
    Q_OBJECT

public:
    MeterCard(SystemMonitorModel::Meter meter, QWidget* parent = nullptr);
    SystemMonitorModel::Meter meter() const { return meter_; }
    void show(const MonitorPresenter::Card& card, MonitorPresenter::Sparkline sparkline);
    const MonitorPresenter::Card& card() const { return card_; }
    /// The value as the card's width lets it show: the whole value (shrunk a little at most),
    /// else the short value, else the value elided.
    QString shownValue() const;
    Sparkline* sparkline() const { return sparkline_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The font the value is drawn in at the card's width: its own, made smaller to fit.
    QFont shownValueFont(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSparkline();
    QFont valueFont() const;

    SystemMonitorModel::Meter meter_;
    MonitorPresenter::Card card_;
    QString previousValue_;
    double fade_ = 1;
    QVariantAnimation* animation_ = nullptr;
    Sparkline* sparkline_ = nullptr;
};

}  // namespace app
