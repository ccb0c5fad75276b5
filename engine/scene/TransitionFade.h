#pragma once
#include "engine/scene/Scene.h"

namespace engine {

// Fades the outgoing scene to a colour (black) over the first half and the incoming scene in
// from it over the second. The incoming scene enters when the transition starts and hears that
// the transition finished when it ends; the outgoing one then leaves and is cleaned up. Input
// is off meanwhile.
class TransitionFade : public Scene {
public:
    static RefPtr<TransitionFade> create(float duration, const RefPtr<Scene>& scene, Color3B color = Color3B::black());
    bool init(float duration, Scene* scene, Color3B color);
    bool isTransition() const override { return true; }
    Scene* getIncomingScene() const override { return in_.get(); }
    void onVisibleSizeChanged(Size visible) override;
    Scene* getOutgoingScene() const { return out_.get(); }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const VisitState& parent) override;

private:
    RefPtr<Scene> in_, out_;
    float duration_ = 0, elapsed_ = 0;
    Color3B color_;
    bool finished_ = false;
};

}  // namespace engine
