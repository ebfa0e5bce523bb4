#pragma once
// The views of a cleanup once it has started: the running view follows the model's progress; the
// result view tells what moved, what the tools' own commands freed, what was left alone and what a
// put back brought back. They only read; the sheet holds the buttons. The left-alone and put-back
// sections serve the uninstall result too.

#include <QWidget>
#include <optional>
#include <vector>

#include "app/cleanup/CleanupResultPresenter.h"

class QLabel;
class QProgressBar;

namespace app {

class CleanupFeature;
class ElidedLabel;
class FormView;
class ScanFeature;

class CleanupRunningView final : public QWidget {
    Q_OBJECT
public:
    CleanupRunningView(const CleanupFeature& cleanup, const ScanFeature& scan, QWidget* parent = nullptr);
    const RunningPresentation& presentation() const { return shown_; }

private:
    void refresh();
    const CleanupFeature& cleanup_;
    const ScanFeature& scan_;
    QProgressBar* bar_;
    QLabel* label_;
    QLabel* value_;
    ElidedLabel* path_;
    RunningPresentation shown_;
};

/// A problem's disclosure group: "<label>: N items" with the problem's sentence, the paths inside
/// (made when it opens).
QWidget* problemGroupRow(const std::string& label, const std::string& detail, const std::vector<std::string>& paths,
                         QWidget* parent);

/// The items left alone, one disclosure group per problem under "Left Alone"; nothing without items.
class SkippedSections final : public QWidget {
    Q_OBJECT
public:
    SkippedSections(const std::vector<SkippedGroupText>& groups, QWidget* parent = nullptr);
};

/// What a put back brought back and what stayed, under "Put Back".
class PutBackSection final : public QWidget {
    Q_OBJECT
public:
    PutBackSection(const PutBackSectionText& text, QWidget* parent = nullptr);
};

/// One tool command that ran, with its status.
class CommandResultRow final : public QWidget {
    Q_OBJECT
public:
    CommandResultRow(const CommandResultText& text, QWidget* parent = nullptr);
};

class CleanupResultView final : public QWidget {
    Q_OBJECT
public:
    CleanupResultView(const CleanupResultPresentation& presentation, QWidget* parent = nullptr);
};

}  // namespace app
