/*
 * Keeps a tree of nodes and carries entering, leaving, clean-up and drawing down it. A parent owns
 * its children through counted references, while a child points back with a plain pointer that is
 * cleared when it is detached or its parent dies. Timers, actions and listeners are held by the
 * director's managers for the node; entering resumes the first two and leaving pauses them.
 * Changes of order only mark the list dirty, to be sorted when next needed. The hooks walk a copy
 * of the child list, because a hook may change the list itself.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {
// Shared by all nodes and raised at each adding; it gives siblings of equal z-order a fixed order.
unsigned g_arrival = 0;
constexpr float kDegToRad = 0.017453292519943295f;
}  // namespace

Node::Node() = default;

Node::~Node() {
    // A child that is still referenced elsewhere outlives this node and must not keep a pointer to
    // it.
    for (auto& c : children_) c->parent_ = nullptr;
    // A node can die without clean-up (never added, or removed without it); leave no dangling
    // entries behind. The director may already be gone at process exit.
    Director* d = Director::getInstance();
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getScheduler()->resumeTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
}

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setContentSize(const Size& s) { contentSize_ = s; }
void Node::setScaleX(float s) { scaleX_ = s; }
void Node::setScaleY(float s) { scaleY_ = s; }
void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    const float r = degrees * kDegToRad;
    // With y up, 90 degrees gives a cosine of about 0 and a sine of 1, and the transform then
    // turns the local x axis to point down: clockwise.
    rotationCos_ = degrees == 0 ? 1 : std::cos(r);
    rotationSin_ = degrees == 0 ? 0 : std::sin(r);
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // The parent's matrix goes on the left because a point passes through the child's transform
    // first.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    const Size& cs = getContentSize();
    return getNodeToParentTransform().apply(Rect(0, 0, cs.width, cs.height));
}

uint8_t Node::getDisplayedOpacity() const {
    float o = opacity_ / 255.0f;
    // Stops at the first ancestor that does not cascade, even if one above it does. Own 128 under
    // a cascading 128 gives 0.502 * 0.502 * 255, about 64.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_) o *= p->opacity_ / 255.0f;
    return static_cast<uint8_t>(std::lround(o * 255));
}

Color3B Node::getDisplayedColor() const {
    float r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        r *= p->color_.r / 255.0f;
        g *= p->color_.g / 255.0f;
        b *= p->color_.b / 255.0f;
    }
    return {static_cast<uint8_t>(std::lround(r)), static_cast<uint8_t>(std::lround(g)),
            static_cast<uint8_t>(std::lround(b))};
}

void Node::addChild(const RefPtr<Node>& child) {
    addChild(child, child ? child->zOrder_ : 0, child ? child->tag_ : kInvalidTag);
}
void Node::addChild(const RefPtr<Node>& child, int zOrder) {
    addChild(child, zOrder, child ? child->tag_ : kInvalidTag);
}

void Node::addChild(const RefPtr<Node>& child, int zOrder, int tag) {
    ENGINE_ASSERT(child, "addChild: child must not be null");
    if (!child) return;
    ENGINE_ASSERT(!child->parent_, "addChild: child already has a parent");
    if (child->parent_) return;
    children_.emplace_back(child);
    child->parent_ = this;
    child->zOrder_ = zOrder;
    child->tag_ = tag;
    // A fresh number at each adding: a child removed and added again goes after its siblings of
    // equal z-order.
    child->orderOfArrival_ = ++g_arrival;
    childrenDirty_ = true;
    ++childrenVersion_;
    // A running parent enters the child now, with its links already complete; otherwise the child
    // waits for the parent's onEnter().
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::detachChild(size_t index, bool doCleanup) {
    RefPtr<Node> child = children_[index];  // alive until the end of this call
    // The child still has its parent during the exit hooks and the clean-up, so they can reach the
    // scene through it.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    // The hooks may have changed the list: look the child up again.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    ++childrenVersion_;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    detachChild(static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

// Works from the back and tests the list anew each time, so children that a hook adds or removes
// meanwhile are handled too.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

// Takes effect at the parent's next sort. The arrival number stays, so among siblings of equal
// z-order the node ranks by when it was added.
void Node::setLocalZOrder(int z) {
    zOrder_ = z;
    if (parent_) {
        parent_->childrenDirty_ = true;
        ++parent_->childrenVersion_;
    }
}

void Node::sortChildren() {
    std::stable_sort(children_.begin(), children_.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

const std::vector<RefPtr<Node>>& Node::getSortedChildren() {
    if (childrenDirty_) sortChildren();
    return children_;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::onEnter() {
    running_ = true;
    resume();
    auto children = children_;  // hooks may add or remove children
    // If one child's hook removes a later sibling, the parent test skips it; if the hook also puts
    // it back, addChild() has already entered it and the running test skips it.
    for (auto& c : children)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    auto children = children_;
    for (auto& c : children)
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    auto children = children_;
    for (auto& c : children)
        if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    pause();
    // Cleared before the children leave, so a child added by one of their hooks is not entered.
    running_ = false;
    auto children = children_;
    for (auto& c : children)
        if (c->parent_ == this && c->running_) c->onExit();
}

// Permanent, unlike pause(): a running node removed without it keeps its timers and actions
// paused, and onEnter() resumes them when it is added to a running parent again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    auto children = children_;
    for (auto& c : children) c->cleanup();
}

void Node::scheduleUpdate() {
    Director::getInstance()->getScheduler()->scheduleUpdate(this);
    // Before the node runs, the new schedule waits paused; onEnter() starts it through resume().
    if (!running_) pause();
}

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, interval, Scheduler::kRepeatForever, 0,
                                                      key);
    if (!running_) pause();
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, 0, 0, delay, key);
    if (!running_) pause();
}

void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler()->unschedule(key, this); }

void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler()->unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, this);
}

void Node::pause() {
    Director::getInstance()->getScheduler()->pauseTarget(this);
    Director::getInstance()->getActionManager()->pauseTarget(this);
}

void Node::resume() {
    Director::getInstance()->getScheduler()->resumeTarget(this);
    Director::getInstance()->getActionManager()->resumeTarget(this);
}

Action* Node::runAction(const RefPtr<Action>& action) {
    ENGINE_ASSERT(action, "runAction: action must not be null");
    // The last argument adds the action paused while the node is not running, matching the timers.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::getInstance()->getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager()->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::visit(Renderer& renderer, const VisitState& parent) {
    if (!visible_) return;
    const VisitState own = getVisitState(parent);
    if (children_.empty()) {  // most drawn nodes are leaves
        draw(renderer, own);
        return;
    }
    const VisitState forChildren = getChildrenVisitState(own);
    const auto& children = getSortedChildren();
    size_t i = 0;
    // Both loops share the index. With z-orders -1, 0 and 3, the child at -1 is drawn first, then
    // this node, then 0 and 3. The list must not change during the visit, as these loops run over
    // the live one.
    for (; i < children.size() && children[i]->zOrder_ < 0; ++i) children[i]->visit(renderer, forChildren);
    draw(renderer, own);
    for (; i < children.size(); ++i) children[i]->visit(renderer, forChildren);
}

}  // namespace engine
