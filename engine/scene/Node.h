#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/RenderTarget.h"

namespace engine {

class Action;
class Renderer;
class Scene;

// What a parent hands its children while drawing.
struct VisitState {
    AffineTransform nodeToWorld;
    float opacity = 1;                 // inherited opacity factor, 0..1
    Color3B color = Color3B::white();  // inherited colour factor
};

// A node of the scene graph: transform, colour and opacity, children sorted by z-order, running
// state, schedules and actions. Coordinates are design points, y up; rotation in degrees,
// clockwise for positive angles.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static RefPtr<Node> create() { return engine::create<Node>(); }
    Node();
    virtual bool init() { return true; }
    ~Node() override;

    // Transform.
    virtual void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    // Anchor as a fraction of the content size; the position is where the anchor sits.
    virtual void setAnchorPoint(Vec2 a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s);
    virtual const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getScale() const { return scaleX_; }
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    // setRotation(other.getRotation()) with the other's sine and cosine, which are those setRotation
    // would work out: no trigonometry for a node taking a neighbour's angle.
    void setRotationAs(const Node& other) {
        rotation_ = other.rotation_;
        rotationCos_ = other.rotationCos_;
        rotationSin_ = other.rotationSin_;
    }

    // Inline: worked out for every node drawn, every frame.
    AffineTransform getNodeToParentTransform() const {
        const float c = rotationCos_, s = rotationSin_;
        const Size& cs = getContentSize();
        const Vec2 ap(anchor_.x * cs.width, anchor_.y * cs.height);
        AffineTransform t{c * scaleX_, -s * scaleX_, s * scaleY_, c * scaleY_, 0, 0};
        t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
        t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
        return t;
    }
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
    // The content rectangle in the parent's coordinates (axis-aligned).
    virtual Rect getBoundingBox() const;

    // Appearance.
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // A node over the whole screen that takes every touch (a modal screen) hides what is below
    // it from the keyboard's focus too (MenuFocus).
    void setBlocksFocusBelow(bool blocks) { blocksFocusBelow_ = blocks; }
    bool getBlocksFocusBelow() const { return blocksFocusBelow_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    // Own opacity times that of the ancestors that cascade.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // Tree.
    void addChild(const RefPtr<Node>& child);
    void addChild(const RefPtr<Node>& child, int zOrder);
    virtual void addChild(const RefPtr<Node>& child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;
    const std::vector<RefPtr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // Removing with clean-up stops the child's actions and schedules and drops its listeners.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return zOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    // Children in drawing order (z-order, then order of adding).
    const std::vector<RefPtr<Node>>& getSortedChildren();
    // Changes whenever a child is added or removed or its z-order set: a node that knows its
    // children's order checks it again only then.
    unsigned getChildrenVersion() const { return childrenVersion_; }
    // The scene this node belongs to, if it is under one.
    Scene* getScene() const;

    // Running state: a node runs while it is part of the running scene.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and schedules and drops the listeners of this node and its descendants.
    virtual void cleanup();

    // Per-frame update (update(dt) once a frame) and timers; paused while not running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Freezes (or thaws) this node's schedules and actions.
    void pause();
    void resume();

    // Actions.
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Drawing.
    virtual void visit(Renderer& renderer, const VisitState& parent);
    // What visit hands this node's draw under its parent's state, and what it hands the children.
    VisitState getVisitState(const VisitState& parent) const {
        VisitState own;
        own.nodeToWorld = parent.nodeToWorld * getNodeToParentTransform();
        // Most nodes are untinted and opaque: then the parent's values pass unchanged, exactly.
        own.opacity = opacity_ == 255 ? parent.opacity : parent.opacity * (opacity_ / 255.0f);
        own.color = color_ == Color3B::white() ? parent.color
                                               : Color3B{static_cast<uint8_t>(parent.color.r * color_.r / 255),
                                                         static_cast<uint8_t>(parent.color.g * color_.g / 255),
                                                         static_cast<uint8_t>(parent.color.b * color_.b / 255)};
        return own;
    }
    VisitState getChildrenVisitState(const VisitState& own) const {
        // Children of a node that does not cascade start afresh.
        VisitState forChildren = own;
        if (!cascadeOpacity_) forChildren.opacity = 1;
        if (!cascadeColor_) forChildren.color = Color3B::white();
        return forChildren;
    }
    virtual void draw(Renderer& renderer, const VisitState& state) {
        (void)renderer;
        (void)state;
    }

protected:
    // Colours of this node's own vertices: displayed colour and opacity from the visit.
    static Color4B vertexColor(const VisitState& s) {
        return {s.color.r, s.color.g, s.color.b, static_cast<uint8_t>(roundNonNegative(s.opacity * 255))};
    }
    // An opaque picture faded by its node's opacity must blend after all.
    static BlendMode effectiveBlend(BlendMode mode, Color4B vertex) {
        return mode == BlendMode::Opaque && vertex.a < 255 ? BlendMode::Normal : mode;
    }

private:
    void sortChildren();
    void detachChild(size_t index, bool cleanup);

    Vec2 position_, anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    float rotationCos_ = 1, rotationSin_ = 0;  // of rotation_, worked out when it is set
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::white();
    bool cascadeOpacity_ = false, cascadeColor_ = false;
    int zOrder_ = 0, tag_ = kInvalidTag;
    bool blocksFocusBelow_ = false;
    unsigned orderOfArrival_ = 0;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<RefPtr<Node>> children_;
    bool childrenDirty_ = false;
    unsigned childrenVersion_ = 0;
    bool running_ = false;
};

}  // namespace engine
