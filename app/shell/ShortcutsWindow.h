#pragma once
// The keyboard shortcuts window's content: the shortcuts table in titled groups, each row the action
// and its keys in a monospaced font, the window sized to the table. It reads no model and has no actions; the page shortcuts it
// lists are those of the pages offered when it opens.

#include <QWidget>

class QScrollArea;
#include <string>
#include <string_view>

#include "app/core/SidebarItem.h"

namespace app {

class ShortcutsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsWindow(QWidget* parent = nullptr, const PageFilter& offered = {}, bool helpOffered = true);

    /// The table's own size, as far as the screen has room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

/// The text this desktop shows for a key sequence given in Qt's portable text.
std::string nativeKeyText(std::string_view portable);

}  // namespace app
