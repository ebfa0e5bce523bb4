#pragma once
// The main window's undo manager: actions registered under a target with a name, undone last
// first. There is no redo; undoing an action removes it. A target's actions can be dropped
// together (when what they would undo is gone).

#include <functional>
#include <string>
#include <vector>

namespace app {

class UndoManager {
public:
    /// Whom an action belongs to; only compared, never dereferenced.
    using Target = const void*;

    /// Registers an action that Undo runs, named for the menu ("Undo <name>").
    void registerUndo(Target target, std::string name, std::function<void()> action);
    /// Drops every action registered under the target.
    void removeAllActions(Target target);
    void removeAllActions();

    bool canUndo() const { return !actions_.empty(); }
    /// The name of the action Undo would run; empty when there is none.
    std::string undoActionName() const;
    /// Removes the last registered action and runs it; nothing when there is none. An action may
    /// register further actions while it runs.
    void undo();

private:
    struct Action {
        Target target;
        std::string name;
        std::function<void()> run;
    };
    std::vector<Action> actions_;
};

}  // namespace app
