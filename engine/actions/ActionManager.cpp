/*
 * Keeps one flat list of running actions and advances them once per tick. Callbacks may add or
 * remove actions while the list is being walked, so a removal then only marks its element dead and
 * an addition is marked fresh; update() skips both and tidies the list at its end. Each element
 * holds references to its action and node until it is erased.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element e;
    e.target = target;
    e.action = action;
    e.paused = paused;
    e.fresh = ticking_;
    elements_.push_back(e);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (auto& e : elements_)
        if (!e.dead && e.target.get() == target) {
            // Marked before stop(), so a removal made from inside stop() passes over this element.
            e.dead = true;
            e.action->stop();
        }
    if (!ticking_)
        elements_.erase(std::remove_if(elements_.begin(), elements_.end(), [](auto& e) { return e.dead; }),
                        elements_.end());
}

// Only marks the element, even outside a tick; it stays in the list, skipped by lookups, until a
// later clean-up erases it.
void ActionManager::removeAction(Action* action) {
    for (auto& e : elements_)
        if (!e.dead && e.action.get() == action) {
            e.dead = true;
            e.action->stop();
            break;
        }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& e : elements_)
        if (!e.dead && e.target.get() == target && e.action->getTag() == tag) {
            e.dead = true;
            e.action->stop();
            break;
        }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (auto& e : elements_)
        if (!e.dead && e.target.get() == target && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return std::count_if(elements_.begin(), elements_.end(),
                         [&](auto& e) { return !e.dead && e.target.get() == target; });
}

void ActionManager::pauseTarget(Node* target) {
    // Actions added later are not covered: they take the paused flag given to addAction().
    for (auto& e : elements_)
        if (e.target.get() == target) e.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    for (auto& e : elements_)
        if (e.target.get() == target) e.paused = false;
}

void ActionManager::update(float dt) {
    ticking_ = true;  // also set by beginTick for the scheduler's part of the tick
    // Fixed before the loop, so elements added by callbacks are not visited. The loop uses indices
    // because such an addition can move the vector's storage and break iterators.
    size_t count = elements_.size();
    for (size_t i = 0; i < count; ++i) {
        if (elements_[i].dead || elements_[i].paused || elements_[i].fresh) continue;
        RefPtr<Action> action = elements_[i].action;
        RefPtr<Node> target = elements_[i].target;  // keeps both alive through callbacks
        action->advance(dt);
        // The element may have been removed (and the vector grown) by a callback.
        if (!elements_[i].dead && action->isDone()) {
            elements_[i].dead = true;
            action->stop();
        }
    }
    ticking_ = false;
    elements_.erase(std::remove_if(elements_.begin(), elements_.end(), [](auto& e) { return e.dead; }),
                    elements_.end());
    // Actions added in this tick may run from the next one.
    for (auto& e : elements_) e.fresh = false;
}

}  // namespace engine
