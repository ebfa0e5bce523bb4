#include "app/cleanup/EmptyTrashConfirmation.h"

#include <QPushButton>

#include "app/cleanup/EmptyTrashTexts.h"
#include "app/core/AppCore.h"
#include "app/core/FormKit.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"

namespace app {

bool EmptyTrashConfirmation::isAskedFor(const AppCore& model) {
    return model.cleanup().showsEmptyTrashConfirmation() ||
           EmptyTrashResultText::isShown(model.cleanup().emptyTrashResult());
}

EmptyTrashConfirmation::EmptyTrashConfirmation(AppCore& model, QWidget* parent)
    : QMessageBox(parent),
      model_(model),
      kind_(model.cleanup().showsEmptyTrashConfirmation() ? Kind::confirmation : Kind::result) {
    setObjectName(QStringLiteral("emptyTrashAlert"));
    setWindowModality(Qt::WindowModal);
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);
    if (kind_ == Kind::confirmation) {
        empty_ = addButton(QStringLiteral("Empty Trash"), QMessageBox::DestructiveRole);
        empty_->setObjectName(QStringLiteral("emptyTrash"));
        cancel_ = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        cancel_->setObjectName(QStringLiteral("cancel"));
        setDefaultButton(cancel_);
        setEscapeButton(cancel_);
        // Closing in any way hides the confirmation; "Empty Trash" then empties.
        connect(this, &QMessageBox::finished, this, [this] {
            if (model_.cleanup().showsEmptyTrashConfirmation()) model_.cleanup().setShowsEmptyTrashConfirmation(false);
            if (clickedButton() == empty_) model_.cleanup().emptyTrash();
        });
        for (auto signal : {&AppCore::trashSummaryChanged, &AppCore::sizeModeChanged})
            connect(&model_, signal, this, &EmptyTrashConfirmation::refresh);
        connect(&model_.helper(), &HelperFeature::helperStateChanged, this, &EmptyTrashConfirmation::refresh);
    } else {
        ok_ = addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        ok_->setObjectName(QStringLiteral("ok"));
        setDefaultButton(ok_);
        setEscapeButton(ok_);
        connect(this, &QMessageBox::finished, this, [this] {
            if (model_.cleanup().emptyTrashResult()) model_.cleanup().setEmptyTrashResult(std::nullopt);
        });
    }
    for (QAbstractButton* button : buttons())
        if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
    refresh();
}

void EmptyTrashConfirmation::refresh() {
    if (kind_ == Kind::confirmation) {
        const bool helperEnabled = model_.privilegedHelper().has_value() &&
                                   model_.helper().helperState().status == helper_client::HelperDaemon::Status::enabled;
        const auto text = EmptyTrashConfirmationText::make(model_.cleanup().trashSummary(),
                                                           model_.mapTools().sizeMode(), helperEnabled);
        setWindowTitle(qtext(text.title));
        setText(qtext(text.title));
        setInformativeText(qtext(text.message));
    } else {
        setWindowTitle(QString::fromLatin1(EmptyTrashResultText::title));
        setText(QString::fromLatin1(EmptyTrashResultText::title));
        setInformativeText(qtext(EmptyTrashResultText::message(model_.cleanup().emptyTrashResult())));
    }
}

}  // namespace app
