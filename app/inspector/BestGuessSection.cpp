/*
 * Builds the widgets of the section once and then fills them again from a freshly computed
 * BestGuessView whenever the explaining state or the document changes. A click on the button only
 * starts a request; the answer arrives through explainingChanged, which leads back to refresh. Two
 * things carry over from one refresh to the next: the announcement's last value and the flag that
 * a stored guess has been asked for.
 */
#include "app/inspector/BestGuessSection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorFeature.h"
#include "app/monitor/MeterCard.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {

// Plain text is set explicitly because a QLabel otherwise detects rich text by itself, and these
// labels show the model's answers, which could happen to look like markup.
QLabel* label(QWidget* parent, bool selectable = false) {
    auto* out = new QLabel(parent);
    out->setWordWrap(true);
    out->setTextFormat(Qt::PlainText);
    if (selectable) out->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return out;
}

/// The label in the secondary colour of the palette, following it when the palette changes.
void secondary(QLabel* label, double scale = 1.0) {
    markSecondary(label);
    // At a scale of 1.0 no font is set, so the label goes on following its parent's font.
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
}

}  // namespace

void BestGuessSection::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // A switch between light and dark gives the secondary lines the new palette's colour.
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

// The inspector, scan and services are kept as references and must outlive the section. The place
// is fixed here, so another node needs a new section.
BestGuessSection::BestGuessSection(InspectorFeature& inspector, const ScanFeature& scan,
                                   const FeatureServices& services, BestGuessPlace place, QWidget* parent)
    : QGroupBox(QCoreApplication::translate("Inspector", "Best guess"), parent),
      inspector_(inspector),
      scan_(scan),
      services_(services),
      place_(std::move(place)) {
    setObjectName(QStringLiteral("bestGuessSection"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);

    progressRow_ = new QWidget(this);
    progressRow_->setObjectName(QStringLiteral("bestGuessWriting"));
    auto* progressLine = new QHBoxLayout(progressRow_);
    progressLine->setContentsMargins(0, 0, 0, 0);
    progressLine->setSpacing(6);
    progress_ = new QProgressBar(progressRow_);
    // An empty range turns the bar into a moving busy indicator, as the length of an answer isn't
    // known beforehand.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(60);
    progress_->setMaximumHeight(12);
    // The bar shows no text of its own, so the name gives assistive technology something to read.
    progress_->setAccessibleName(QCoreApplication::translate("Inspector", "Writing…"));
    auto* writing = label(progressRow_);
    writing->setText(QCoreApplication::translate("Inspector", "Writing…"));
    secondary(writing);
    progressLine->addWidget(progress_, 0, Qt::AlignVCenter);
    progressLine->addWidget(writing, 1, Qt::AlignVCenter);
    column->addWidget(progressRow_);

    note_ = label(this);
    note_->setObjectName(QStringLiteral("bestGuessNote"));
    secondary(note_);
    column->addWidget(note_);

    summary_ = label(this, true);
    summary_->setObjectName(QStringLiteral("bestGuessSummary"));
    QFont medium = summary_->font();
    medium.setWeight(QFont::Medium);
    summary_->setFont(medium);
    column->addWidget(summary_);

    details_ = label(this, true);
    details_->setObjectName(QStringLiteral("bestGuessDetails"));
    secondary(details_);
    column->addWidget(details_);

    rowsBox_ = new QWidget(this);
    rows_ = new QFormLayout(rowsBox_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addWidget(rowsBox_);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("explainButton"));
    // The section is the connection's context object, so the lambda, which captures `this`, is
    // disconnected when the section is destroyed.
    connect(button_, &QPushButton::clicked, this, [this] { inspector_.explain(place_.node); });
    column->addWidget(button_, 0, Qt::AlignLeft);

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("bestGuessFooter"));
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 4, 0, 0);
    footerColumn->setSpacing(2);
    footerNote_ = label(footer_);
    footerChange_ = label(footer_);
    footerChange_->setObjectName(QStringLiteral("bestGuessChanged"));
    secondary(footerNote_, 0.85);
    secondary(footerChange_, 0.85);
    footerColumn->addWidget(footerNote_);
    footerColumn->addWidget(footerChange_);
    column->addWidget(footer_);

    // Both signals lead to the same full refresh. A new document matters even when the explanation
    // stays the same, since it decides the button's state and the note on changed size.
    connect(&inspector_, &InspectorFeature::explainingChanged, this, &BestGuessSection::refresh);
    connect(&scan_, &ScanFeature::documentChanged, this, &BestGuessSection::refresh);
    // Has to come last, because refresh uses the widgets created above. It also gives the
    // announcement its starting value, so a guess that is already written isn't announced.
    refresh();
}

void BestGuessSection::refresh() {
    // The document pointer is used only during this call: the view holds copies of texts and
    // flags, nothing that points into the document.
    view_ = bestGuessView(inspector_.explaining(), place_, scan_.document().get());
    using Content = BestGuessView::Content;
    setVisible(view_.visible);
    progressRow_->setVisible(view_.content == Content::writing);
    note_->setText(qtext(view_.note));
    note_->setVisible(!view_.note.empty());
    summary_->setText(qtext(view_.summary));
    summary_->setVisible(!view_.summary.empty());
    details_->setText(qtext(view_.details));
    details_->setVisible(!view_.details.empty());
    while (rows_->rowCount() > 0) rows_->removeRow(0);
    // removeRow deletes the label and field of a row, so the rows are built anew on each refresh
    // and no pointer to a field may be kept across one.
    for (const auto& [name, value] : view_.rows) {
        auto* field = label(rowsBox_, true);
        field->setText(qtext(value));
        rows_->addRow(qtext(name), field);
    }
    rowsBox_->setVisible(!view_.rows.empty());
    button_->setVisible(view_.button.has_value());
    // Without a button the old title, state and tool tip stay on the hidden widget. They are set
    // again before it matters, when a view has a button.
    if (view_.button) {
        button_->setText(qtext(view_.button->title));
        button_->setEnabled(view_.button->enabled);
        button_->setToolTip(qtext(view_.button->help));
    }
    footer_->setVisible(!view_.footer.empty());
    // Footer lines are placed by position: the first goes to footerNote_, the second to
    // footerChange_, and a third would not be shown. The emptiness check is needed because front()
    // on an empty vector is undefined.
    footerNote_->setText(view_.footer.empty() ? QString() : qtext(view_.footer.front()));
    footerChange_->setText(view_.footer.size() > 1 ? qtext(view_.footer[1]) : QString());
    footerChange_->setVisible(view_.footer.size() > 1);
    footer_->setToolTip(qtext(view_.footerHelp));

    // Only a change seen by this section: coming back to a written guess stays silent.
    if (announcement_.update(view_.visible && view_.content == Content::written) && services_.environment().announce)
        services_.environment().announce(QCoreApplication::translate("Inspector", "Best guess written").toStdString());
    // Shown for its path: a guess kept from an earlier run comes back (once; a restore that lands
    // redraws the section again).
    if (view_.visible && !restored_) {
        // Set before the call, so that a change signalled from inside it, which would run refresh
        // again, can't start a second load.
        restored_ = true;
        inspector_.loadStoredExplanation(place_.path);
    }
}

}  // namespace app

#include "moc_BestGuessSection.cpp"
