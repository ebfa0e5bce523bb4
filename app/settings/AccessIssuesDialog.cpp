#include "app/settings/AccessIssuesDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/core/FeatureServices.h"
#include "app/core/MapTools.h"
#include "app/settings/GuidanceParts.h"
#include "app/settings/SettingsFeature.h"

namespace app {

using namespace guidance;
using Kind = AccessIssuesView::Kind;

void AccessIssuesTableModel::setRows(std::vector<AccessIssuesView::Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AccessIssuesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AccessIssuesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant AccessIssuesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? qs(row.path) : qs(row.reason);
        case Qt::ToolTipRole:
            return index.column() == 0 ? QVariant(qs(row.path)) : QVariant();
        case Qt::ForegroundRole:
            if (index.column() == 1) return QPalette().color(QPalette::Disabled, QPalette::WindowText);
            return {};
        default:
            return {};
    }
}

QVariant AccessIssuesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QCoreApplication::translate("Settings", "Folder")
                        : QCoreApplication::translate("Settings", "Reason");
}

AccessIssuesDialog::AccessIssuesDialog(const FeatureServices& services, SettingsFeature& settings,
                                       const ScanFeature& scan, QWidget* parent)
    : QDialog(parent), services_(services), settingsFeature_(settings) {
    setObjectName(QStringLiteral("accessIssuesSheet"));
    setWindowTitle(QCoreApplication::translate("Settings", "Folders the Scan Didn't Read"));
    setFixedSize(680, 480);
    // The lists are made once, when the sheet comes up.
    unreadable_ = AccessIssuesView::rows(scan, settingsFeature_, Kind::unreadable);
    skipped_ = AccessIssuesView::rows(scan, settingsFeature_, Kind::skipped);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new HeadingLabel(QCoreApplication::translate("Settings", "Folders the Scan Didn't Read"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.45);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);

    tabs_ = new QTabBar(this);
    tabs_->setAccessibleName(QCoreApplication::translate("Settings", "Folders"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->addTab(qs(AccessIssuesView::segmentTitle(Kind::unreadable, unreadable_.size())));
    tabs_->addTab(qs(AccessIssuesView::segmentTitle(Kind::skipped, skipped_.size())));
    column->addWidget(tabs_, 0, Qt::AlignLeft);

    explanation_ = secondary(QString(), this);
    column->addWidget(explanation_);

    rows_ = new AccessIssuesTableModel(this);
    table_ = new QTableView(this);
    table_->setModel(rows_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSortingEnabled(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setWordWrap(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->setMinimumHeight(160);
    column->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    settings_ = new QPushButton(QCoreApplication::translate("Settings", "Open Settings"), this);
    settings_->setAutoDefault(false);
    reveal_ = new QPushButton(QCoreApplication::translate("Settings", "Show in Files"), this);
    reveal_->setAutoDefault(false);
    done_ = new QPushButton(QCoreApplication::translate("Settings", "Done"), this);
    done_->setDefault(true);
    buttons->addWidget(settings_);
    buttons->addWidget(reveal_);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    column->addLayout(buttons);

    connect(tabs_, &QTabBar::currentChanged, this,
            [this](int index) { setKind(index == 1 ? Kind::skipped : Kind::unreadable); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto selected = table_->selectionModel()->selectedRows();
        if (selected.isEmpty()) return;  // switching lists keeps the shared selection
        selection_ = rows_->rows()[static_cast<std::size_t>(selected.front().row())].node;
        refreshButtons();
    });
    connect(settings_, &QPushButton::clicked, this, [this] { settingsFeature_.openFullDiskAccessSettings(); });
    connect(reveal_, &QPushButton::clicked, this, [this] {
        const auto path = AccessIssuesView::pathToReveal(rows_->rows(), selection_);
        if (path && services_.environment().revealInFileManager)
            services_.environment().revealInFileManager(fileURL(*path, true));
    });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&settingsFeature_, &SettingsFeature::accessChanged, this, [this] {
        explanation_->setText(qs(AccessIssuesView::explanation(kind_, settingsFeature_.access())));
        refreshButtons();
    });
    showKind();
}

void AccessIssuesDialog::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    tabs_->setCurrentIndex(kind == Kind::skipped ? 1 : 0);
    showKind();
}

void AccessIssuesDialog::showKind() {
    explanation_->setText(qs(AccessIssuesView::explanation(kind_, settingsFeature_.access())));
    rows_->setRows(kind_ == Kind::unreadable ? unreadable_ : skipped_);
    // The shared selection shows in the list that holds it.
    const auto& shown = rows_->rows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (selection_ && shown[i].node == *selection_) {
            table_->selectRow(static_cast<int>(i));
            break;
        }
    }
    refreshButtons();
}

void AccessIssuesDialog::refreshButtons() {
    // "Open Settings" follows the access live, where the system has such a page.
    settings_->setVisible(settingsFeature_.access() != FullDiskAccessStatus::granted &&
                          static_cast<bool>(settingsFeature_.environment().openSettingsURL));
    reveal_->setEnabled(selection_.has_value());
}

}  // namespace app

#include "moc_AccessIssuesDialog.cpp"
