#pragma once
// Rows of a review list that can run to thousands (the moves to the Trash, the tools' commands):
// a model of plain row texts, a delegate that paints each row as the form's labelled rows look
// (title, subtitles, a wrapping note, the value at the trailing edge, the disclosure arrow of a
// group), and a tree view that takes the height of its rows so that the form around it scrolls.
// Only the rows on screen are painted, and a group's rows are made the first time it opens.

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <optional>
#include <vector>

namespace app {

/// The texts of one row.
struct ReviewRowText {
    struct Subtitle {
        QString text;
        bool monospaced = false;
    };
    QString title;
    /// The title is a path (monospaced).
    bool titleIsPath = false;
    std::vector<Subtitle> subtitles;
    /// A wrapping line under the subtitles; empty for none.
    QString note;
    QString value;
};

/// Top-level rows, each either a single row or a group whose rows `makeChildren` makes the first
/// time a view asks for them (when the group opens).
class ReviewRowsModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Top {
        ReviewRowText text;
        bool isGroup = false;
    };
    using MakeChildren = std::function<std::vector<ReviewRowText>(int topRow)>;

    explicit ReviewRowsModel(QObject* parent = nullptr);
    /// Replaces every row.
    void reset(std::vector<Top> rows, MakeChildren makeChildren);

    const ReviewRowText& text(const QModelIndex& index) const;
    bool isGroup(const QModelIndex& index) const;
    /// How many groups have made their rows.
    int madeGroups() const { return made_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Node {
        Top top;
        mutable std::optional<std::vector<ReviewRowText>> children;
    };
    const std::vector<ReviewRowText>& childrenOf(int row) const;

    std::vector<Node> rows_;
    MakeChildren makeChildren_;
    mutable int made_ = 0;
};

/// Paints a row of `ReviewRowsModel` and measures it for a given width.
class ReviewRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// The indentation of a group's rows, and the room of the disclosure arrow before a group's title.
    static constexpr int indentation = 22;
    static constexpr int arrowWidth = 28;

    explicit ReviewRowDelegate(QObject* parent = nullptr);
    /// The height of the row at `index` drawn `width` pixels wide.
    int rowHeight(const QModelIndex& index, int width, const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Fonts {
        QFont base, path, caption, monospaced;
        // The height of a line of each (a label's height), and of the value's box.
        int baseLine = 0, pathLine = 0, captionLine = 0, monospacedLine = 0, valueBox = 0;
    };
    const Fonts& fontsFor(const QFont& base) const;
    int topPadding(const QModelIndex& index) const;
    int textLeft(const QModelIndex& index) const;
    int noteHeight(const QString& note, int width) const;
    int valueWidth(const QString& value) const;

    // Measures kept for the font in use: rows repeat the same notes and values many times.
    mutable std::optional<Fonts> fonts_;
    mutable QHash<QString, QHash<int, int>> noteHeights_;
    mutable QHash<QString, int> valueWidths_;
};

/// A tree of review rows as tall as its rows: it never scrolls by itself, the form around it does.
/// Space, Return or Enter opens or closes a group; Left and Right do too.
class ReviewRowsView final : public QTreeView {
    Q_OBJECT
public:
    explicit ReviewRowsView(QWidget* parent = nullptr);
    ReviewRowsModel* rowsModel() const { return model_; }
    /// Replaces the rows; groups open before that stay open where their title is the same.
    void setRows(std::vector<ReviewRowsModel::Top> rows, ReviewRowsModel::MakeChildren makeChildren);
    /// Opens or closes a top-level group.
    void setGroupExpanded(int row, bool expanded);
    /// Opens every group.
    void expandGroups();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void heightChanged();

    ReviewRowsModel* model_;
    ReviewRowDelegate* delegate_;
    mutable QHash<int, int> heights_;
};

}  // namespace app
