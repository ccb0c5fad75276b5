/*
 * Sizes scenes and layers to the window, passes a change of window size from a scene to the layers
 * directly under it, and draws a coloured layer as one untextured quad.
 */
#include "engine/scene/Scene.h"

#include <vector>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Scene::onVisibleSizeChanged(Size visible) {
    setContentSize(visible);
    // The copy holds a reference to each child, so a layer that adds or removes children while
    // being told neither breaks the loop nor frees a node still to be visited.
    std::vector<RefPtr<Node>> children = getChildren();
    for (auto& child : children)
        if (auto* layer = dynamic_cast<Layer*>(child.get())) layer->onVisibleSizeChanged(visible);
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

RefPtr<LayerColor> LayerColor::create(Color4B color) { return engine::create<LayerColor>(color); }
RefPtr<LayerColor> LayerColor::create(Color4B color, float w, float h) {
    return engine::create<LayerColor>(color, w, h);
}

bool LayerColor::init(Color4B color) {
    Size win = Director::getInstance()->getWinSize();
    return init(color, win.width, win.height);
}

bool LayerColor::init(Color4B color, float w, float h) {
    setContentSize({w, h});
    setColor({color.r, color.g, color.b});
    // Alpha is kept apart from the colour, as the node's opacity, so a later setOpacity replaces
    // the alpha given here.
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const VisitState& state) {
    Color4B c = vertexColor(state);
    if (c.a == 0) return;
    const Size& s = getContentSize();
    const AffineTransform& t = state.nodeToWorld;
    Vertex q[4] = {{t.apply(Vec2(0, 0)), c, {}},
                   {t.apply(Vec2(s.width, 0)), c, {}},
                   {t.apply(Vec2(0, s.height)), c, {}},
                   {t.apply(Vec2(s.width, s.height)), c, {}}};
    renderer.drawQuad(nullptr, BlendMode::Normal, q);
}

}  // namespace engine
