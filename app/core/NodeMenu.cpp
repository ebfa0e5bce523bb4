/*
 * Turns the plain rows of a menu spec into entries of a Qt menu; makeMenu is appendMenuRows
 * applied to a fresh menu.
 */
#include "app/core/NodeMenu.h"

namespace app {

void appendMenuRows(QMenu& menu, const MenuSpec& spec) {
    for (const auto& row : spec.rows) {
        const auto title = QString::fromStdString(row.title);
        switch (row.kind) {
            case MenuRow::Kind::separator:
                menu.addSeparator();
                break;
            case MenuRow::Kind::title:
                menu.addAction(title)->setEnabled(false);
                break;
            case MenuRow::Kind::action: {
                // The slot holds its own copy of the operation, so it stays valid after the spec
                // is gone; an empty operation makes the click do nothing.
                auto run = row.run;
                QObject::connect(menu.addAction(title), &QAction::triggered, &menu, [run] {
                    if (run) run();
                });
                break;
            }
        }
    }
}

QMenu* makeMenu(const MenuSpec& spec) {
    auto* menu = new QMenu();
    appendMenuRows(*menu, spec);
    return menu;
}

}  // namespace app
