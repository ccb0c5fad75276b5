#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return RefPtr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}
RefPtr<EventListenerKeyboard> EventListenerKeyboard::create() {
    return RefPtr<EventListenerKeyboard>(new EventListenerKeyboard());
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->registered_ = true;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->registered_) return;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listeners_.emplace_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& name,
                                                             std::function<void(void*)> cb) {
    RefPtr<EventListenerCustom> l(new EventListenerCustom());
    l->name_ = name;
    l->callback_ = std::move(cb);
    addEventListenerWithFixedPriority(l, 1);
    return l.get();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    listener->registered_ = false;
    std::erase_if(listeners_, [&](auto& l) { return l.get() == listener; });
    for (auto& [id, list] : claimed_) std::erase_if(list, [&](auto& l) { return l.get() == listener; });
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    std::vector<RefPtr<EventListener>> doomed;
    for (auto& l : listeners_)
        if (l->node_ == node) doomed.push_back(l);
    for (auto& l : doomed) removeEventListener(l);
    if (recursive)
        for (auto& child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    std::vector<RefPtr<EventListener>> doomed;
    for (auto& l : listeners_)
        if (l->type_ == EventListener::Type::Custom && static_cast<EventListenerCustom*>(l.get())->name_ == name)
            doomed.push_back(l);
    for (auto& l : doomed) removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_) l->registered_ = false;
    listeners_.clear();
    claimed_.clear();
}

bool EventDispatcher::hasListenersForTarget(const Node* node) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](auto& l) { return l->node_ == node; });
}

namespace {
// Draw order of the running scene: z < 0 children, the node, then the other children.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, int>& order, int& counter) {
    const auto& children = node->getSortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i], order, counter);
    order[node] = counter++;
    for (; i < children.size(); ++i) collectDrawOrder(children[i], order, counter);
}
} // namespace

std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(EventListener::Type type) const {
    std::vector<RefPtr<EventListener>> graph, fixed;
    std::unordered_map<const Node*, int> order;
    bool needOrder = std::any_of(listeners_.begin(), listeners_.end(),
                                 [&](auto& l) { return l->type_ == type && l->node_; });
    if (needOrder) {
        int counter = 0;
        if (Scene* running = Director::getInstance()->getRunningScene()) collectDrawOrder(running, order, counter);
    }
    for (auto& l : listeners_) {
        if (l->type_ != type || !l->enabled_) continue;
        if (l->node_) {
            // Only nodes that are part of the running scene hear.
            if (l->node_->isRunning() && order.count(l->node_)) graph.push_back(l);
        } else {
            fixed.push_back(l);
        }
    }
    std::stable_sort(graph.begin(), graph.end(),
                     [&](auto& a, auto& b) { return order[a->node_] > order[b->node_]; });
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](auto& a, auto& b) { return a->fixedPriority_ < b->fixedPriority_; });
    graph.insert(graph.end(), fixed.begin(), fixed.end());
    return graph;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int touchId, Vec2 location) {
    if (!enabled_) return;
    Touch& touch = touches_[touchId];
    touch.id_ = touchId;
    if (phase == TouchPhase::Began) {
        touch.start_ = touch.previous_ = touch.location_ = location;
        claimed_[touchId].clear();
        for (auto& l : orderedListeners(EventListener::Type::TouchOneByOne)) {
            auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
            if (!tl->registered_ || !tl->onTouchBegan) continue;
            if (tl->onTouchBegan(&touch)) {
                if (tl->registered_) claimed_[touchId].push_back(l);
                if (tl->isSwallowTouches()) break;
            }
        }
        return;
    }
    touch.previous_ = touch.location_;
    touch.location_ = location;
    auto claimers = claimed_[touchId];  // copy: handlers may remove listeners
    for (auto& l : claimers) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!tl->registered_) continue;
        if (phase == TouchPhase::Moved && tl->onTouchMoved) tl->onTouchMoved(&touch);
        if (phase == TouchPhase::Ended && tl->onTouchEnded) tl->onTouchEnded(&touch);
        if (phase == TouchPhase::Cancelled && tl->onTouchCancelled) tl->onTouchCancelled(&touch);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        claimed_.erase(touchId);
        touches_.erase(touchId);
    }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!enabled_) return;
    for (auto& l : orderedListeners(EventListener::Type::Keyboard)) {
        auto* kl = static_cast<EventListenerKeyboard*>(l.get());
        if (!kl->registered_) continue;
        if (pressed && kl->onKeyPressed) kl->onKeyPressed(key);
        if (!pressed && kl->onKeyReleased) kl->onKeyReleased(key);
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
    std::vector<RefPtr<EventListener>> copy;
    for (auto& l : listeners_)
        if (l->type_ == EventListener::Type::Custom && l->enabled_ &&
            static_cast<EventListenerCustom*>(l.get())->name_ == name)
            copy.push_back(l);
    for (auto& l : copy) {
        auto* cl = static_cast<EventListenerCustom*>(l.get());
        if (cl->registered_ && cl->callback_) cl->callback_(userData);
    }
}

} // namespace engine
