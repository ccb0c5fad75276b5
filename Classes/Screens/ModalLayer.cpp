#include "Screens/ModalLayer.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"

void ModalLayer::onEnter() {
    Layer::onEnter();
    // It takes every touch: the keyboard's focus stays on its own buttons too.
    setBlocksFocusBelow(true);
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void ModalLayer::onExit() {
    // Only this layer's own listener: its menus drop theirs as they leave.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this, false);
    Layer::onExit();
}

void ModalLayer::menuCloseCallBack(engine::Ref*) { removeFromParentAndCleanup(true); }
