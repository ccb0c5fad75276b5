// The property-list reader and the particle system on it, with its embedded image, run for a
// few frames. The fixtures' particle folder is the resource root, so a list that names
// square.png finds it.
#include "FuzzSupport.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initEngine(HARNESS_FIXTURES "/particles");
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::writeScratch("particles.plist", data, size);
    if (auto p = engine::ParticleSystem::create(path))
        for (int frame = 0; frame < 3; ++frame) p->update(1.0f / 60);
    return 0;
}
