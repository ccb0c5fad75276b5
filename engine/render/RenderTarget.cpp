#include "engine/render/RenderTarget.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
std::vector<RenderTarget*>& liveTargets() {
    static std::vector<RenderTarget*> targets;
    return targets;
}
}  // namespace

RenderTarget::RenderTarget() { liveTargets().push_back(this); }

// By the time the base dies the subclass is gone and forgetTexture is the base's no-op, so a
// texture dying meanwhile cannot reach a half-destroyed target.
RenderTarget::~RenderTarget() {
    auto& v = liveTargets();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void RenderTarget::textureDestroyed(const Texture* texture) {
    for (RenderTarget* t : liveTargets()) t->forgetTexture(texture);
}

}  // namespace engine
