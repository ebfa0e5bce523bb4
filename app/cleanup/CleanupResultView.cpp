#include "app/cleanup/CleanupResultView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FormKit.h"
#include "app/scan/ScanFeature.h"

namespace app {

CleanupRunningView::CleanupRunningView(const CleanupFeature& cleanup, const ScanFeature& scan, QWidget* parent)
    : QWidget(parent), cleanup_(cleanup), scan_(scan) {
    setObjectName(QStringLiteral("cleanupRunning"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(headingLabel(QCoreApplication::translate("Cleanup", "Cleaning Up…"), 1.35, this));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    auto* labels = new QHBoxLayout();
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("progressLabel"));
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("progressValue"));
    makeSecondary(value_);
    labels->addWidget(label_);
    labels->addStretch(1);
    labels->addWidget(value_);
    layout->addLayout(labels);
    path_ = new ElidedLabel(QString(), this);
    path_->setObjectName(QStringLiteral("currentPath"));
    makeMonospaced(path_);
    makeSecondary(path_);
    layout->addWidget(path_);
    layout->addStretch(1);
    connect(&cleanup_, &CleanupFeature::cleanupProgressChanged, this, &CleanupRunningView::refresh);
    connect(&scan_, &ScanFeature::documentChanged, this, &CleanupRunningView::refresh);
    refresh();
}

void CleanupRunningView::refresh() {
    const auto& document = scan_.document();
    shown_ = RunningPresentation::make(cleanup_.cleanupProgress(), document ? &document->matcher.context() : nullptr);
    bar_->setValue(static_cast<int>(shown_.fraction * 1000.0 + 0.5));
    label_->setText(qtext(shown_.label));
    value_->setText(qtext(shown_.valueLabel));
    bar_->setAccessibleName(qtext(shown_.label));
    bar_->setAccessibleDescription(qtext(shown_.valueLabel));
    path_->setVisible(shown_.path.has_value());
    path_->setFullText(shown_.path ? qtext(*shown_.path) : QString());
}

/// One problem's disclosure group: the label with the count and the sentence, the paths inside.
QWidget* problemGroupRow(const std::string& label, const std::string& detail, const std::vector<std::string>& paths,
                         QWidget* parent) {
    auto* header = new QWidget();
    auto* texts = new QVBoxLayout(header);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = new QLabel(qtext(label), header);
    title->setObjectName(QStringLiteral("groupLabel"));
    auto* sentence = new QLabel(qtext(detail), header);
    sentence->setWordWrap(true);
    makeCaption(sentence);
    makeSecondary(sentence);
    texts->addWidget(title);
    texts->addWidget(sentence);
    auto* row = new DisclosureRow(
        header, [paths](QWidget* p) { return new PathList(paths, p); }, parent);
    row->setAccessibleName(qtext(label));
    return row;
}

SkippedSections::SkippedSections(const std::vector<SkippedGroupText>& groups, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("leftAlone"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (groups.empty()) {
        hide();
        return;
    }
    auto* section = new FormSection(QCoreApplication::translate("Cleanup", "Left Alone"), QString(), this);
    for (const auto& group : groups) section->addRow(problemGroupRow(group.label, group.detail, group.paths, section));
    layout->addWidget(section);
}

PutBackSection::PutBackSection(const PutBackSectionText& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("putBackSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new FormSection(QCoreApplication::translate("Cleanup", "Put Back"), QString(), this);
    auto* summary = new QLabel(qtext(text.summary), section);
    summary->setObjectName(QStringLiteral("putBackSummary"));
    section->addRow(summary);
    for (const auto& [path, outcome] : text.stayed) {
        auto* row = new LabeledRow(section);
        row->setTitle(qtext(path), true);
        row->setValueText(qtext(outcome), true);
        section->addRow(row);
    }
    layout->addWidget(section);
}

CommandResultRow::CommandResultRow(const CommandResultText& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("commandResult"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new LabeledRow(this);
    row->setTitle(qtext(text.title));
    row->addSubtitle(qtext(text.path));
    row->addSubtitle(qtext(text.command), true);
    if (text.problemDetail) row->addNote(qtext(*text.problemDetail));
    row->setValueText(qtext(text.value), text.valueIsProblem);
    setToolTip(qtext(text.tooltip));
    layout->addWidget(row);
}

CleanupResultView::CleanupResultView(const CleanupResultPresentation& result, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cleanupResult"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(8);
    lines->addWidget(headingLabel(qtext(result.title), 1.35, header));
    auto addLine = [&](const std::optional<HeaderLine>& line, const char* name) {
        if (!line) return;
        QWidget* widget = symbolLine(line->symbol, qtext(line->text), line->secondary, header);
        widget->setObjectName(QString::fromLatin1(name));
        lines->addWidget(widget);
    };
    auto addText = [&](const std::optional<std::string>& text, const char* name, bool secondary) {
        if (!text) return;
        auto* label = new QLabel(qtext(*text), header);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        if (secondary) makeSecondary(label);
        lines->addWidget(label);
    };
    addLine(result.moved, "movedLine");
    addLine(result.commandsLine, "commandsLine");
    addText(result.unreached, "unreachedLine", false);
    addText(result.trashNote, "trashNote", true);
    addText(result.journalNote, "journalNote", false);
    layout->addWidget(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* form = new FormView(this);
    if (result.putBack) form->addSection(new PutBackSection(*result.putBack));
    if (!result.commands.empty()) {
        auto* section = new FormSection(QCoreApplication::translate("Cleanup", "Tools' Own Commands"), QString());
        for (const auto& command : result.commands) section->addRow(new CommandResultRow(command));
        form->addSection(section);
    }
    if (!result.leftAlone.empty()) form->addSection(new SkippedSections(result.leftAlone));
    layout->addWidget(form, 1);
}

}  // namespace app

#include "moc_CleanupResultView.cpp"
