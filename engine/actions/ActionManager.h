#pragma once
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

// Steps the running actions of every node once per tick. Targets are held while they have
// actions, so a node that removes itself from a callback of its own action is not destroyed
// under the action. Actions added during a tick start with the next one.
class ActionManager {
public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Actions added from here until update() ends wait for the next tick.
    void beginTick() { ticking_ = true; }
    void update(float dt);
    size_t getTargetCount() const { return elements_.size(); }
    // Drops every action without stopping it (the director's shutdown).
    void clear() {
        auto doomed = std::move(elements_);
        elements_.clear();
    }

private:
    struct Element {
        RefPtr<Node> target;
        RefPtr<Action> action;
        bool paused = false, dead = false, fresh = false;
    };
    std::vector<Element> elements_;
    bool ticking_ = false;
};

}  // namespace engine
