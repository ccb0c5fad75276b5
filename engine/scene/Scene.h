#pragma once
#include "engine/scene/Node.h"

namespace engine {

// The root of what is on screen; as large as the window.
class Scene : public Node {
public:
    static RefPtr<Scene> create() { return engine::create<Scene>(); }
    bool init() override;
    virtual bool isTransition() const { return false; }
    // The scene a transition brings in; none for ordinary scenes.
    virtual Scene* getIncomingScene() const { return nullptr; }
    // The window changed its size in design points (a phone turned, a page resized): the scene
    // takes the new size and tells its layers; screens lay themselves out again here.
    virtual void onVisibleSizeChanged(Size visible);
};

// A full-window node that groups a screen's content.
class Layer : public Node {
public:
    static RefPtr<Layer> create() { return engine::create<Layer>(); }
    bool init() override;
    // Its scene's window changed size (see Scene); a layer that lays itself out overrides this.
    virtual void onVisibleSizeChanged(Size) {}
};

// A solid rectangle of one colour, RGBA; as large as the window unless sized.
class LayerColor : public Layer {
public:
    static RefPtr<LayerColor> create(Color4B color);
    static RefPtr<LayerColor> create(Color4B color, float width, float height);
    bool init() override { return init(Color4B{0, 0, 0, 0}); }
    bool init(Color4B color);
    bool init(Color4B color, float width, float height);
    void draw(Renderer& renderer, const VisitState& state) override;
};

}  // namespace engine
