/*
 * Shows one of two message boxes, chosen when it is made: the question before the Trash is
 * emptied, or the report of items that stayed. The model's flag or result is what asks for the
 * box, and the box clears it when it finishes, however it was closed. The question refreshes its
 * texts on model signals. Emptying starts only from the finished handler, after the flag is
 * cleared.
 */
#include "app/cleanup/EmptyTrashConfirmation.h"

#include <QCoreApplication>
#include <QPushButton>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/EmptyTrashTexts.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"

namespace app {

// Uses the same test for the result as the texts do, so a result without failed paths asks for no
// alert.
bool EmptyTrashConfirmation::isAskedFor(const CleanupFeature& cleanup) {
    return cleanup.showsEmptyTrashConfirmation() || EmptyTrashResultText::isShown(cleanup.emptyTrashResult());
}

// The kind is settled here and does not change afterwards. If the model asks for both alerts at
// once, the confirmation comes first.
EmptyTrashConfirmation::EmptyTrashConfirmation(CleanupFeature& cleanup, const HelperFeature& helper,
                                               const MapToolsFeature& mapTools, const FeatureServices& services,
                                               QWidget* parent)
    : QMessageBox(parent),
      cleanup_(cleanup),
      helper_(helper),
      mapTools_(mapTools),
      services_(services),
      kind_(cleanup.showsEmptyTrashConfirmation() ? Kind::confirmation : Kind::result) {
    setObjectName(QStringLiteral("emptyTrashAlert"));
    setWindowModality(Qt::WindowModal);
    setIcon(QMessageBox::Warning);
    // By default a message box guesses whether a text is rich text; this shows any markup
    // characters literally.
    setTextFormat(Qt::PlainText);
    if (kind_ == Kind::confirmation) {
        empty_ = addButton(QCoreApplication::translate("Cleanup", "Empty Trash"), QMessageBox::DestructiveRole);
        empty_->setObjectName(QStringLiteral("emptyTrash"));
        cancel_ = addButton(QCoreApplication::translate("Cleanup", "Cancel"), QMessageBox::RejectRole);
        cancel_->setObjectName(QStringLiteral("cancel"));
        // Return and Escape both lead to Cancel, so erasing takes a deliberate press of the other
        // button.
        setDefaultButton(cancel_);
        setEscapeButton(cancel_);
        // Closing in any way hides the confirmation; "Empty Trash" then empties.
        connect(this, &QMessageBox::finished, this, [this] {
            // The flag is tested first, so a box that finishes because the model already withdrew
            // the question does not set it again. If no button was clicked, clickedButton() is
            // null, which differs from empty_, and nothing is erased.
            if (cleanup_.showsEmptyTrashConfirmation()) cleanup_.setShowsEmptyTrashConfirmation(false);
            if (clickedButton() == empty_) cleanup_.emptyTrash();
        });
        // These three signals cover what the message is made of: the Trash's contents, the size
        // mode and the helper's status.
        connect(&cleanup_, &CleanupFeature::trashSummaryChanged, this, &EmptyTrashConfirmation::refresh);
        connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, &EmptyTrashConfirmation::refresh);
        connect(&helper_, &HelperFeature::helperStateChanged, this, &EmptyTrashConfirmation::refresh);
    } else {
        ok_ = addButton(QCoreApplication::translate("Cleanup", "OK"), QMessageBox::RejectRole);
        ok_->setObjectName(QStringLiteral("ok"));
        setDefaultButton(ok_);
        setEscapeButton(ok_);
        // Dropping the result keeps the same report from being asked for again. This branch
        // connects no model signal, so the report's texts are set once, by the refresh() below.
        connect(this, &QMessageBox::finished, this, [this] {
            if (cleanup_.emptyTrashResult()) cleanup_.setEmptyTrashResult(std::nullopt);
        });
    }
    // An auto-default button becomes the default when it gets the focus, so Return could press a
    // focused "Empty Trash". With this off, Return stays with the default button set above.
    for (QAbstractButton* button : buttons())
        if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
    refresh();
}

void EmptyTrashConfirmation::refresh() {
    if (kind_ == Kind::confirmation) {
        // Both are required: an enabled status in a program without a privileged helper still
        // counts as no helper, and the text then says those items will stay.
        const bool helperEnabled = services_.privilegedHelper().has_value() &&
                                   helper_.helperState().status == helper_client::HelperDaemon::Status::enabled;
        const auto text =
            EmptyTrashConfirmationText::make(cleanup_.trashSummary(), mapTools_.sizeMode(), helperEnabled);
        setWindowTitle(qtext(text.title));
        setText(qtext(text.title));
        setInformativeText(qtext(text.message));
    } else {
        setWindowTitle(qtext(EmptyTrashResultText::title()));
        setText(qtext(EmptyTrashResultText::title()));
        setInformativeText(qtext(EmptyTrashResultText::message(cleanup_.emptyTrashResult())));
    }
}

}  // namespace app

#include "moc_EmptyTrashConfirmation.cpp"
