#pragma once
#include "engine/scene/Scene.h"

// A layer that, while it is in the running scene, claims and swallows every touch that reaches
// it, so that nothing drawn beneath it reacts. Its own menus sit above it and hear first.
class ModalLayer : public engine::Layer {
public:
    bool init() override { return Layer::init(); }
    void onEnter() override;
    void onExit() override;
    // Removes this layer from its parent, with clean-up of its actions and schedules.
    virtual void menuCloseCallBack(engine::Ref* sender);
};
