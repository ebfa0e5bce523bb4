/*
 * Stacks undo actions in a vector whose last element is the next to run.
 */
#include "app/core/UndoManager.h"

#include <algorithm>

namespace app {

void UndoManager::registerUndo(Target target, std::string name, std::function<void()> action) {
    if (!action) return;
    actions_.push_back({target, std::move(name), std::move(action)});
}

void UndoManager::removeAllActions(Target target) {
    std::erase_if(actions_, [target](const Action& action) { return action.target == target; });
}

void UndoManager::removeAllActions() {
    actions_.clear();
}

std::string UndoManager::undoActionName() const {
    return actions_.empty() ? std::string() : actions_.back().name;
}

void UndoManager::undo() {
    if (actions_.empty()) return;
    // Taken off the stack before it runs, because an action that registers another would grow the
    // vector holding it.
    auto action = std::move(actions_.back());
    actions_.pop_back();
    action.run();
}

}  // namespace app
