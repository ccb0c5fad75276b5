#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// A particle emitter from a particle property list: emits, ages and draws its particles (one
// batch), in the node's own coordinates (design points, y up). It runs its own per-frame update
// while it is in the running scene. With auto-remove on it leaves its parent once its duration
// is over and its last particle has died.
class ParticleSystem : public Node {
public:
    enum class Mode { Gravity, Radius };
    static constexpr float kDurationInfinity = -1;
    // More than this many particles in a file is taken as a fault and capped.
    static constexpr int kMaxParticlesLimit = 10000;

    // What a particle list says, in design points, seconds, degrees and colour fractions.
    struct Config {
        int maxParticles = 0;
        float duration = kDurationInfinity;
        float life = 0, lifeVar = 0;
        float angle = 0, angleVar = 0;
        Mode mode = Mode::Gravity;
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
        float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;  // endSize -1: no change
        float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
        Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
        Vec2 posVar;
        BlendMode blend = BlendMode::Normal;
    };

    struct Particle {
        Vec2 pos;
        Vec2 dir;  // gravity mode: velocity
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode, radians
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
    };

    // From a file (through FileUtils); empty handle and one log line when the file or its
    // texture cannot be read.
    static RefPtr<ParticleSystem> create(const std::string& plistFile);
    // From keys already read; the texture file is looked for in textureFolder first.
    static RefPtr<ParticleSystem> createWithDictionary(const ValueMap& dict, const std::string& textureFolder);

    using Node::init;
    bool init(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dict, const std::string& textureFolder, const std::string& source = "");

    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // Stops emitting; live particles go on until they die.
    void stopSystem();
    // Starts again from no particles and no elapsed time.
    void resetSystem();
    bool isActive() const { return active_; }
    size_t getParticleCount() const { return particles_.size(); }
    const std::vector<Particle>& getParticles() const { return particles_; }
    const Config& getConfig() const { return config_; }
    // Particles per second: maxParticles / life.
    float getEmissionRate() const { return emissionRate_; }
    Texture* getTexture() const { return texture_.get(); }
    BlendMode getBlendMode() const { return config_.blend; }
    // The emitter's own random sequence; the same seed gives the same particles.
    void setRandomSeed(uint32_t seed) { rng_ = seed ? seed : 1; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const VisitState& state) override;

private:
    float random11();
    void addParticle();
    bool loadTexture(const ValueMap& dict, const std::string& textureFolder, const std::string& source);

    Config config_;
    RefPtr<Texture> texture_;
    std::vector<Particle> particles_;
    float emissionRate_ = 0, emitCounter_ = 0, elapsed_ = 0;
    bool active_ = true, autoRemove_ = false;
    uint32_t rng_ = 1;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
