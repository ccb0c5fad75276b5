#pragma once
#include "engine/scene/Scene.h"

// A small scene that shows the engine drawing, until the game's own screens exist.
class EngineTestScene : public engine::Scene {
public:
    static engine::RefPtr<EngineTestScene> create(int variant = 0);
    bool init(int variant);

private:
    int variant_ = 0;
};
