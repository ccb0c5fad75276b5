#include "Input/InputLayer.h"

#include "Input/RunInput.h"
#include "Input/TouchDelegate.h"
#include "engine/core/Director.h"

using namespace engine;

RefPtr<InputLayer> InputLayer::create() { return engine::create<InputLayer>(); }

bool InputLayer::init() {
    if (!Layer::init()) return false;
    touchMode = TouchMode::OneByOne;
    setTouchEnabled(true);
    startTapsLeft = 2;
    touchStatus = TouchStatus::TouchNone;
    lastMovedPos = Vec2::zero();
    touchDelegate = nullptr;
    return true;
}

InputLayer::~InputLayer() {
    if (touchListener) Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener);
}

void InputLayer::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled) return;
    touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        // A clean-up of the layer drops its listeners behind our back: then register afresh.
        if (touchListener && touchListener->isRegistered()) return;
        // The game only ever takes one touch at a time; no all-at-once listener is made.
        if (touchMode != TouchMode::OneByOne) return;
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallowTouches);
        listener->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
        listener->onTouchMoved = [this](Touch* t) { onTouchMoved(t); };
        listener->onTouchEnded = [this](Touch* t) { onTouchEnded(t); };
        listener->onTouchCancelled = [this](Touch* t) { onTouchCancelled(t); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        touchListener = listener;
    } else if (touchListener) {
        dispatcher->removeEventListener(touchListener);
        touchListener.reset();
    }
}

bool InputLayer::isInGame() const { return startTapsLeft <= 0 && runInput && runInput->getIsRunGoing(); }

bool InputLayer::onTouchBegan(Touch* touch) {
    if (isInGame()) {
        Vec2 location = touch->getLocation();
        if (touchDelegate) touchDelegate->touchBegan(location);
        setTouchStatus(location, true);
    }
    // Claimed in every case, so that the move and end events of the touch come here.
    return true;
}

void InputLayer::onTouchMoved(Touch* touch) {
    if (!isInGame()) return;
    Vec2 location = touch->getLocation();
    if (touchDelegate) touchDelegate->touchMoved(location);
    setTouchStatus(location, true);
    setTouchMoved(location);
}

void InputLayer::onTouchEnded(Touch* touch) {
    if (!isInGame()) {
        // A tap nobody takes (no run input, or a world with no scene) is not used up.
        if (startTapsLeft > 0 && runInput && runInput->tapToStart()) --startTapsLeft;
        return;
    }
    Vec2 location = touch->getLocation();
    if (touchDelegate) touchDelegate->touchEnded(location);
    setTouchStatus(location, false);
}

void InputLayer::setTouchStatus(Vec2 location, bool touching) {
    TouchStatus status = TouchStatus::TouchNone;
    if (touching) {
        float width = Director::getInstance()->getWinSize().width;
        status = location.x <= width * 0.5f ? TouchStatus::TouchLeft : TouchStatus::TouchRight;
    }
    if (touchDelegate) touchDelegate->setTouchStatus(status);
    if (status == touchStatus) return;
    touchStatus = status;
    if (touchDelegate) touchDelegate->changeTouchStatus(status);
}

void InputLayer::setTouchMoved(Vec2 location) {
    Vec2 delta = Vec2::zero();
    // Only the very first move after creation has nothing to measure from.
    if (lastMovedPos.length() != 0) delta = location - lastMovedPos;
    lastMovedPos = location;
    if (touchDelegate) touchDelegate->changeTouchMoved(delta);
}
