#pragma once
// The agent's panel: a frameless popup, 320 px wide, under the panel item. Top to bottom: the free
// space with its weekly comparison, the load, the waiting update (while there is one), what
// changed since the last measurement, and the buttons that open the main application. Every
// section draws what `PanelCopy` works out from the model. Its widgets are made once; a change of
// the model updates their texts and values in place and shows or hides the parts that come and go,
// so that focus, the pointer's hover, an open tooltip and a click under way survive a reading; a
// meter's sentence has the room of its longest form, so that what is below it stays in place as
// the sentence changes. Texts longer in another language wrap, and buttons that do not fit side
// by side stand one above the other.
// While the popup is on screen the model samples load in the panel's mode.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "agent/core/AgentModel.h"

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace agent {

/// A theme icon centred on a 26 px circle; the text beside it carries the meaning.
class PanelSymbol : public QWidget {
public:
    explicit PanelSymbol(QWidget* parent = nullptr);
    void setSymbol(const std::string& name);
    const std::string& symbol() const noexcept { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
};

/// A painted bar from 0 to `top`, in the palette's colours.
class PanelGauge : public QWidget {
public:
    explicit PanelGauge(QWidget* parent = nullptr);
    void setValue(double value, double top);
    double fraction() const noexcept { return fraction_; }
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

/// Tells, through an event filter on a window, whether it is shown and exposed: showing, hiding,
/// closing, minimising and exposure changes each report once they have been handled.
class WindowVisibilityReader : public QObject {
public:
    WindowVisibilityReader(QWidget* window, std::function<void(bool)> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();
    QPointer<QWidget> window_;
    std::function<void(bool)> onChange_;
    bool exposed_ = false;
};

/// A label read by assistive technologies as a heading.
class PanelHeading : public QLabel {
    Q_OBJECT
public:
    explicit PanelHeading(QWidget* parent = nullptr);
};

class AgentPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    /// The most rows of what changed.
    static constexpr int changeRows = 4;
    explicit AgentPanel(AgentModel& model, QWidget* parent = nullptr);

    /// Opens the panel by the item's area (empty: at the pointer), kept on the screen, also when
    /// it grows while open.
    void popUp(const QRect& itemArea);
    /// The application's display name for the buttons and texts.
    std::string appName() const;
    /// Shows the model's values in the panel's widgets.
    void refresh();
    /// Whether the panel is on screen (as the model's sampling knows it).
    bool isOpen() const noexcept { return model_.isPanelOpen; }

Q_SIGNALS:
    /// The panel came on screen or left it.
    void openChanged(bool open);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct MeterWidgets {
        QWidget* row = nullptr;
        PanelSymbol* symbol = nullptr;
        QLabel* title = nullptr;
        QLabel* value = nullptr;
        PanelGauge* gauge = nullptr;
        QLabel* detail = nullptr;
        /// The height the detail keeps while the panel is open: that of its longest sentence.
        int room = 0;
    };
    struct ChangeWidgets {
        QWidget* row = nullptr;
        QLabel* title = nullptr;
        QLabel* change = nullptr;
    };

    void build();
    /// Takes the height the content needs at the panel's width; after `textsChanged`, measured afresh.
    void fitHeight(bool textsChanged);
    MeterWidgets makeMeter(QWidget* parent);
    /// Gives the meter's detail the room of the longest of its sentences (and never less while open).
    void keepRoom(MeterWidgets& meter, const std::vector<std::string>& sentences);
    void setPanelOpen(bool open);
    /// Moves the panel to `at`, or as near as keeps it inside its screen's available area.
    void placeInside(QPoint at);
    void open(const std::optional<std::string>& route);

    AgentModel& model_;
    WindowVisibilityReader* visibility_ = nullptr;
    /// Where the panel's bottom edge stays when it opened above the item; none when it hangs below.
    std::optional<int> bottomEdge_;

    // Free space.
    QLabel* unreadable_ = nullptr;
    QWidget* spaceContent_ = nullptr;
    QWidget* headline_ = nullptr;
    QLabel* available_ = nullptr;
    QLabel* weekly_ = nullptr;
    PanelGauge* usedSpace_ = nullptr;
    QLabel* usage_ = nullptr;
    QWidget* lowSpace_ = nullptr;
    // Load.
    MeterWidgets processor_;
    MeterWidgets memory_;
    /// Measures sentences as a meter's detail lays them out (never shown).
    QLabel* probe_ = nullptr;
    QPushButton* openMonitor_ = nullptr;
    // The waiting update, with its divider.
    QFrame* updateDivider_ = nullptr;
    QWidget* update_ = nullptr;
    PanelSymbol* updateSymbol_ = nullptr;
    QLabel* updateName_ = nullptr;
    QLabel* updateDetail_ = nullptr;
    QWidget* makeRoomRow_ = nullptr;
    QPushButton* makeRoom_ = nullptr;
    // What changed.
    QWidget* changed_ = nullptr;
    PanelHeading* changedTitle_ = nullptr;
    QLabel* changedSubtitle_ = nullptr;
    ChangeWidgets changes_[changeRows];
    // The buttons.
    QWidget* buttons_ = nullptr;
    QPushButton* openApp_ = nullptr;
    QPushButton* showChanges_ = nullptr;
};

}  // namespace agent
