/*
 * Keeps one list of listeners and delivers touches, keys and named events to them. For touches and
 * keys, orderedListeners() filters the list and sorts it into a scratch list, numbering nodes by a
 * walk of the running scene; custom events go to a plain copy in the order of registration. A
 * touch is offered to listeners when it begins, and those that claim it are stored under its id
 * and get the rest of its phases. Handlers may remove listeners at will, because the copies hold
 * references and registered_ is checked again before each call.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return RefPtr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}
RefPtr<EventListenerKeyboard> EventListenerKeyboard::create() {
    return RefPtr<EventListenerKeyboard>(new EventListenerKeyboard());
}

// A listener that is already registered is ignored, so it must be removed before it can be
// attached to another node. The node is kept as a plain pointer, without a reference.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->registered_ = true;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->registered_) return;
    // A null node is what marks a listener as fixed priority when the lists are ordered.
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listeners_.emplace_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& name, std::function<void(void*)> cb) {
    RefPtr<EventListenerCustom> l(new EventListenerCustom());
    EventListenerCustom* listener = l.get();  // the dispatcher's list holds it from here on
    l->name_ = name;
    l->callback_ = std::move(cb);
    addEventListenerWithFixedPriority(l, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // Dispatches in progress may still hold this listener in their copies; clearing the flag makes
    // them pass over it.
    listener->registered_ = false;
    std::erase_if(listeners_, [&](auto& l) { return l.get() == listener; });
    for (auto& [id, list] : claimed_) std::erase_if(list, [&](auto& l) { return l.get() == listener; });
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    // Collected first, because removeEventListener() erases from the very list being walked.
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
// Numbers the nodes of the running scene in draw order (z < 0 children, the node, then the other
// children) and notes the number of each node in `order`. Only the nodes on `path` (the listeners'
// nodes and their ancestors) are walked: the others hold no listener, and leaving them out keeps
// the listeners' numbers in the same order.
void collectDrawOrder(Node* node, std::vector<std::pair<const Node*, int>>& order, int& counter,
                      const std::vector<const Node*>& path) {
    // Relies on the children being sorted by z, as the first loop stops at the first child that is
    // not negative. With children at z -1, 0 and 2, all on the path, the numbers are 0 for the
    // first, 1 for the node itself, then 2 and 3.
    const auto& children = node->getSortedChildren();
    auto walk = [&](Node* child) {
        if (std::find(path.begin(), path.end(), child) != path.end()) collectDrawOrder(child, order, counter, path);
    };
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i]);
    // Does not stop at the first match: a node with several listeners has an entry for each.
    for (auto& [n, at] : order)
        if (n == node) at = counter;
    ++counter;
    for (; i < children.size(); ++i) walk(children[i]);
}

// A stable sort that needs no buffer: the lists are a few listeners long.
template <class It, class Less>
void insertionSort(It first, It last, Less less) {
    // Only a strictly smaller element moves forward, so equal ones keep their order of
    // registration.
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
}
}  // namespace

EventDispatcher::Scratch::Scratch(const EventDispatcher& d) : d(d) {
    // Handlers may dispatch again: each depth has its own list, kept for its storage.
    if (d.scratch_.size() <= d.depth_) d.scratch_.emplace_back();
    // Growing a deque at its end leaves its elements in place, so an outer dispatch's pointer
    // stays good. If a touch handler dispatches a key, the key uses list 1 while list 0 is still
    // being walked.
    list = &d.scratch_[d.depth_++];
    list->clear();
}

EventDispatcher::Scratch::~Scratch() {
    list->clear();
    --d.depth_;
}

void EventDispatcher::orderedListeners(EventListener::Type type, std::vector<RefPtr<EventListener>>& out) const {
    out.clear();
    order_.clear();
    // The number -1 means not reached: a node that the walk below does not find in the running
    // scene keeps it and is left out. order_ and path_ can be shared by nested dispatches because
    // this method has finished with them before any handler is called.
    for (auto& l : listeners_)
        if (l->type_ == type && l->node_) order_.emplace_back(l->node_, -1);
    if (!order_.empty()) {
        path_.clear();
        // The climb stops at a node already on the path, since its ancestors were added along with
        // it.
        for (auto& [node, at] : order_)
            for (const Node* n = node; n && std::find(path_.begin(), path_.end(), n) == path_.end(); n = n->getParent())
                path_.push_back(n);
        int counter = 0;
        if (Scene* running = Director::getInstance()->getRunningScene())
            collectDrawOrder(running, order_, counter, path_);
    }
    auto orderOf = [&](const Node* node) {
        for (auto& [n, at] : order_)
            if (n == node) return at;
        return -1;
    };
    for (auto& l : listeners_) {
        if (l->type_ != type || !l->enabled_ || !l->node_) continue;
        // Only nodes that are part of the running scene hear.
        if (l->node_->isRunning() && orderOf(l->node_) >= 0) out.push_back(l);
    }
    // The highest number was drawn last and so lies on top: a button numbered 7 hears before a
    // background numbered 2.
    insertionSort(out.begin(), out.end(), [&](auto& a, auto& b) { return orderOf(a->node_) > orderOf(b->node_); });
    // Marks where the fixed listeners start, so that the second sort leaves the scene-graph part
    // alone.
    const size_t graph = out.size();
    for (auto& l : listeners_)
        if (l->type_ == type && l->enabled_ && !l->node_) out.push_back(l);
    insertionSort(out.begin() + static_cast<long>(graph), out.end(),
                  [](auto& a, auto& b) { return a->fixedPriority_ < b->fixedPriority_; });
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int touchId, Vec2 location) {
    if (!enabled_) return;
    // Entries stay once made, so that a tap allocates nothing after the first with its id.
    Touch& touch = touches_[touchId];
    touch.id_ = touchId;
    std::vector<RefPtr<EventListener>>& claimed = claimed_[touchId];
    Scratch scratch(*this);
    if (phase == TouchPhase::Began) {
        touch.start_ = touch.previous_ = touch.location_ = location;
        // Claims can be left over from an earlier touch with this id, as its end is dropped if it
        // arrives while the dispatcher is disabled.
        claimed.clear();
        orderedListeners(EventListener::Type::TouchOneByOne, *scratch.list);
        for (auto& l : *scratch.list) {
            auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
            if (!tl->registered_ || !tl->onTouchBegan) continue;
            if (tl->onTouchBegan(&touch)) {
                // Looked up again instead of using the reference above, because a handler that
                // calls removeAllEventListeners() empties the map and leaves that reference
                // dangling. A listener that removed itself while claiming is not stored, yet it
                // can still swallow the touch.
                if (tl->registered_) claimed_[touchId].push_back(l);
                if (tl->isSwallowTouches()) break;
            }
        }
        return;
    }
    touch.previous_ = touch.location_;
    touch.location_ = location;
    *scratch.list = claimed;  // a copy: handlers may remove listeners
    // Only registration is checked here, so a listener disabled after claiming a touch still hears
    // how it ends.
    for (auto& l : *scratch.list) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!tl->registered_) continue;
        if (phase == TouchPhase::Moved && tl->onTouchMoved) tl->onTouchMoved(&touch);
        if (phase == TouchPhase::Ended && tl->onTouchEnded) tl->onTouchEnded(&touch);
        if (phase == TouchPhase::Cancelled && tl->onTouchCancelled) tl->onTouchCancelled(&touch);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) claimed_[touchId].clear();
}

// Keys are not claimed or swallowed: each enabled listener in the ordered list hears them, unless
// an earlier handler removes it.
void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!enabled_) return;
    Scratch scratch(*this);
    orderedListeners(EventListener::Type::Keyboard, *scratch.list);
    for (auto& l : *scratch.list) {
        auto* kl = static_cast<EventListenerKeyboard*>(l.get());
        if (!kl->registered_) continue;
        if (pressed && kl->onKeyPressed) kl->onKeyPressed(key);
        if (!pressed && kl->onKeyReleased) kl->onKeyReleased(key);
    }
}

// Ignores the dispatcher's enabled flag, so custom events still arrive while input is blocked, and
// does not consult fixed priorities.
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

}  // namespace engine
