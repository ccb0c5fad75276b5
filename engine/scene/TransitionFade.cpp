/*
 * Runs a fade as a scene of its own that holds both the outgoing and the incoming one. update
 * counts the time and hands over to the incoming scene once, visit draws one of the two under a
 * coloured quad, and onExit then cleanup let go of the outgoing one.
 */
#include "engine/scene/TransitionFade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/Renderer.h"

namespace engine {

RefPtr<TransitionFade> TransitionFade::create(float duration, const RefPtr<Scene>& scene, Color3B color) {
    return engine::create<TransitionFade>(duration, scene, color);
}

bool TransitionFade::init(float duration, Scene* scene, Color3B color) {
    // in_ is therefore set in all later calls and used unchecked; out_ may be null, so its uses
    // are guarded.
    if (!scene || !Scene::init()) return false;
    in_ = scene;
    out_ = Director::getInstance()->getRunningScene();
    duration_ = duration;
    color_ = color;
    return true;
}

void TransitionFade::onVisibleSizeChanged(Size visible) {
    Scene::onVisibleSizeChanged(visible);
    in_->onVisibleSizeChanged(visible);
    if (out_) out_->onVisibleSizeChanged(visible);
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
    scheduleUpdate();
}

void TransitionFade::update(float dt) {
    // Keeps a further update from replacing the scene twice.
    if (finished_) return;
    elapsed_ += dt;
    if (elapsed_ + 1e-5f >= duration_) {
        finished_ = true;
        Director::getInstance()->replaceScene(in_);
    }
}

void TransitionFade::onExit() {
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    // Needs out_, so it has to run before cleanup releases it. in_ is not exited, because it stays
    // on as the running scene.
    if (out_ && out_->isRunning()) out_->onExit();
    in_->onEnterTransitionDidFinish();
}

void TransitionFade::cleanup() {
    Scene::cleanup();
    if (out_) out_->cleanup();
    out_.reset();
}

void TransitionFade::visit(Renderer& renderer, const VisitState& parent) {
    float half = duration_ / 2;
    bool firstHalf = elapsed_ < half;
    // For a duration of 1, alpha is 0.5 at 0.25, 1 at 0.5 where the scenes swap unseen, and 0.5
    // again at 0.75. A duration of zero gives 1 rather than a division by zero.
    float alpha = half <= 0 ? 1 : firstHalf ? elapsed_ / half : 1 - (elapsed_ - half) / half;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    Scene* shown = firstHalf ? out_.get() : in_.get();
    if (shown) shown->visit(renderer, parent);
    Size s = getContentSize();
    Color4B c{color_.r, color_.g, color_.b, static_cast<uint8_t>(std::lround(alpha * 255))};
    Vertex q[4] = {{{0, 0}, c, {}}, {{s.width, 0}, c, {}}, {{0, s.height}, c, {}}, {{s.width, s.height}, c, {}}};
    renderer.drawQuad(nullptr, BlendMode::Normal, q);
}

}  // namespace engine
