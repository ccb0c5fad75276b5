#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

class Touch {
public:
    int getId() const { return id_; }
    // Design points, origin bottom left.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }

private:
    friend class EventDispatcher;
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

enum class KeyCode { Unknown, Back, Escape, Space, Enter, Menu, Pause };

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard, Custom };
    Type getType() const { return type_; }
    Node* getNode() const { return node_; }
    bool isRegistered() const { return registered_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

protected:
    explicit EventListener(Type t) : type_(t) {}

private:
    friend class EventDispatcher;
    Type type_;
    Node* node_ = nullptr;  // for scene-graph priority; not owned
    int fixedPriority_ = 0;
    bool registered_ = false, enabled_ = true;
};

// One touch at a time: began claims the touch (returns true); moved, ended and cancelled go to
// the listener that claimed it. A swallowing listener that claims a touch hides it from the
// listeners below.
class EventListenerTouchOneByOne : public EventListener {
public:
    static RefPtr<EventListenerTouchOneByOne> create();
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved, onTouchEnded, onTouchCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static RefPtr<EventListenerKeyboard> create();
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
    std::function<void(KeyCode)> onKeyPressed, onKeyReleased;
};

class EventListenerCustom : public EventListener {
public:
    EventListenerCustom() : EventListener(Type::Custom) {}
    const std::string& getEventName() const { return name_; }

private:
    friend class EventDispatcher;
    std::string name_;
    std::function<void(void* userData)> callback_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Delivers touches, keys and named custom events. Listeners of nodes hear in scene-graph order
// (what is drawn on top first) and only while their node is in the running scene; lists are
// copied before dispatch, so listeners may add or remove listeners (or nodes) as they run.
class EventDispatcher {
public:
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower priority hears first; fixed listeners hear after scene-graph ones.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& name, std::function<void(void*)> cb);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& name);
    void removeAllEventListeners();
    bool hasListenersForTarget(const Node* node) const;

    void dispatchTouch(TouchPhase phase, int touchId, Vec2 location);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

    // While disabled (during a scene transition) input events are dropped.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    // The listeners of a type in the order they hear: scene-graph ones from the top of the
    // drawing down, then fixed priorities.
    void orderedListeners(EventListener::Type type, std::vector<RefPtr<EventListener>>& out) const;
    // A list to dispatch from, one per depth of dispatch inside handlers.
    struct Scratch {
        explicit Scratch(const EventDispatcher& d);
        ~Scratch();
        const EventDispatcher& d;
        std::vector<RefPtr<EventListener>>* list;
    };
    std::vector<RefPtr<EventListener>> listeners_;
    mutable std::deque<std::vector<RefPtr<EventListener>>> scratch_;
    mutable size_t depth_ = 0;
    mutable std::vector<std::pair<const Node*, int>> order_;
    mutable std::vector<const Node*> path_;  // the listeners' nodes and their ancestors
    std::map<int, std::vector<RefPtr<EventListener>>> claimed_;
    std::map<int, Touch> touches_;
    bool enabled_ = true;
};

}  // namespace engine
