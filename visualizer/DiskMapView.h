#pragma once
// The disk map widget: draws the installed layout of a MapInput as a treemap or a sunburst,
// computes layouts on a worker thread and installs only the newest, cross-fades when the focus
// or the style changes, and offers its cells to the mouse, the keyboard and accessibility
// clients. Its behaviour lives in DiskMapController; this class paints and forwards events.

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "visualizer/DiskMapController.h"

class QMenu;
class QAccessibleInterface;

namespace visualizer {

class DiskMapView final : public QWidget {
    Q_OBJECT
public:
    explicit DiskMapView(QWidget* parent = nullptr);
    ~DiskMapView() override;

    /// The state, the callbacks and the accessibility texts.
    DiskMapController& controller() { return controller_; }
    const DiskMapController& controller() const { return controller_; }

    void setPalette(MapPalette palette) { controller_.setPalette(std::move(palette)); }
    void setEmphasisPalette(MapPalette palette) { controller_.setEmphasisPalette(std::move(palette)); }
    void setVivid(bool vivid) { controller_.setVivid(vivid); }
    void setEmphasis(std::optional<MapEmphasis> e) { controller_.setEmphasis(std::move(e)); }
    void setRootTitle(std::optional<std::string> t) { controller_.setRootTitle(std::move(t)); }
    void setSelectable(bool s) { controller_.setSelectable(s); }
    void setSelectedNode(std::optional<NodeID> n) { controller_.setSelectedNode(n); }
    void setInput(std::optional<MapInput> input) { controller_.setInput(std::move(input)); }

    /// The context menu of a node (the view shows it and takes ownership when it is parentless).
    std::function<QMenu*(NodeID)> menuProvider;

    /// Paints the map as it stands into a painter whose device is the view's size.
    void paintMap(QPainter& painter, const QRectF& dirty);
    /// The appearance the palette and the display options give.
    MapAppearance currentAppearance() const;

    /// Accessibility: the element interfaces (made on demand, cached per layout) and the selected ones.
    std::vector<QAccessibleInterface*> accessibleElements();
    std::vector<QAccessibleInterface*> selectedAccessibleElements();
    /// Whether any layout task (the current or a cancelled one) is still computing.
    bool isLayoutRunning() const;
    /// Whether a single click waits for the double-click interval before it is reported.
    bool isClickReportPending() const;

Q_SIGNALS:
    /// A layout was installed.
    void layoutInstalled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Host;
    struct Fonts;
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void startJob(LayoutRequest request);
    void cancelJob();
    void reapJobs();
    void startFade();

    std::unique_ptr<Host> host_;
    std::unique_ptr<Fonts> fonts_;
    DiskMapController controller_;
    std::optional<Job> job_;
    std::vector<Job> retired_;
    QTimer clickTimer_;
    QPixmap fadePixmap_;
    QVariantAnimation fade_;
    double fadeOpacity_ = 0;
    qint64 lastDoubleClick_ = -1;
    QPointF lastDoubleClickAt_;
    std::vector<unsigned> elementIds_;
    std::int64_t elementsVersion_ = -1;
    std::vector<std::vector<unsigned>> retiredElementIds_;
};

}  // namespace visualizer
