/*
 * Loads a particle emitter's settings and texture, then emits, ages and draws its particles. Every
 * load path ends in initWithDictionary, which fills config_, derives the emission rate, needs a
 * texture to succeed and leaves the system running from zero. From then on update spends elapsed
 * time on new particles and moves the live ones, while draw turns what is left in particles_ into
 * one triangle batch. Each particle takes its random values and per-second rates of change at
 * birth, so ageing it is plain addition with no further random draws.
 */
#include "engine/scene/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/base/CheckedNumber.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/resources/DataCodec.h"
#include "engine/resources/EmbeddedImage.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr int kGlOne = 1, kGlSrcAlpha = 770, kGlOneMinusSrcAlpha = 771;
// Emitters made one after another get different sequences unless a test seeds them.
uint32_t g_seedCounter = 0;

// The fallback covers a missing key only; a key that is present goes through asDouble whatever its
// type.
double number(const ValueMap& d, const char* key, double fallback = 0) {
    auto it = d.find(key);
    return it == d.end() ? fallback : it->second.asDouble();
}

float num(const ValueMap& d, const char* key, float fallback = 0) {
    return static_cast<float>(number(d, key, fallback));
}

// Missing red, green or blue reads as 0. Alpha has its own fallback because a base colour without
// one should be opaque (1), while a variance without one should add no randomness (0).
Color4F colour(const ValueMap& d, const std::string& prefix, float fallbackAlpha) {
    return {num(d, (prefix + "Red").c_str()), num(d, (prefix + "Green").c_str()), num(d, (prefix + "Blue").c_str()),
            num(d, (prefix + "Alpha").c_str(), fallbackAlpha)};
}

float clamp01(float f) { return std::clamp(f, 0.0f, 1.0f); }
}  // namespace

RefPtr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    return engine::create<ParticleSystem>(plistFile);
}

RefPtr<ParticleSystem> ParticleSystem::createWithDictionary(const ValueMap& dict, const std::string& textureFolder) {
    return createWith<ParticleSystem>([&](ParticleSystem& p) { return p.initWithDictionary(dict, textureFolder); });
}

bool ParticleSystem::init(const std::string& plistFile) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (path.empty()) {
        log("ParticleSystem: cannot find particle file \"%s\"", plistFile.c_str());
        return false;
    }
    Value root;
    if (!loadPropertyList(path, root)) return false;  // the reader has logged why
    if (root.getType() != Value::Type::Map) {
        log("ParticleSystem: \"%s\" is not a dictionary of particle settings", plistFile.c_str());
        return false;
    }
    // The folder comes from the resolved path, not from the name passed in, so a texture beside
    // the list is found even when a search path supplied the list.
    return initWithDictionary(root.asMap(), std::filesystem::path(path).parent_path().string(), plistFile);
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& textureFolder,
                                        const std::string& source) {
    std::string name = source.empty() ? std::string("particle settings") : "\"" + source + "\"";
    const std::string file = "ParticleSystem: " + name;
    Config c;
    // The lower bound of 0 matters because reserve and update convert this count to size_t, where
    // a negative number would become enormous.
    c.maxParticles = clampedInt(number(d, "maxParticles"), 0, kMaxParticlesLimit, {file, "maxParticles"});
    c.duration = num(d, "duration", kDurationInfinity);
    c.life = num(d, "particleLifespan");
    c.lifeVar = num(d, "particleLifespanVariance");
    c.angle = num(d, "angle");
    c.angleVar = num(d, "angleVariance");
    // Only the value 1 selects Radius; everything else ends up as Gravity.
    c.mode = checkedInt(number(d, "emitterType"), 0, 1, 0, {file, "emitterType"}) == 1 ? Mode::Radius : Mode::Gravity;
    c.gravity = {num(d, "gravityx"), num(d, "gravityy")};
    c.speed = num(d, "speed");
    c.speedVar = num(d, "speedVariance");
    c.radialAccel = num(d, "radialAcceleration");
    c.radialAccelVar = num(d, "radialAccelVariance");
    c.tangentialAccel = num(d, "tangentialAcceleration");
    c.tangentialAccelVar = num(d, "tangentialAccelVariance");
    // The larger radius is the start and the smaller one the end, so with ordinary settings
    // particles spiral inwards.
    c.startRadius = num(d, "maxRadius");
    c.startRadiusVar = num(d, "maxRadiusVariance");
    c.endRadius = num(d, "minRadius");
    c.endRadiusVar = num(d, "minRadiusVariance");
    c.rotatePerSecond = num(d, "rotatePerSecond");
    c.rotatePerSecondVar = num(d, "rotatePerSecondVariance");
    c.startSize = num(d, "startParticleSize");
    c.startSizeVar = num(d, "startParticleSizeVariance");
    c.endSize = num(d, "finishParticleSize");
    c.endSizeVar = num(d, "finishParticleSizeVariance");
    c.startSpin = num(d, "rotationStart");
    c.startSpinVar = num(d, "rotationStartVariance");
    c.endSpin = num(d, "rotationEnd");
    c.endSpinVar = num(d, "rotationEndVariance");
    c.startColor = colour(d, "startColor", 1);
    c.startColorVar = colour(d, "startColorVariance", 0);
    c.endColor = colour(d, "finishColor", 1);
    c.endColorVar = colour(d, "finishColorVariance", 0);
    c.posVar = {num(d, "sourcePositionVariancex"), num(d, "sourcePositionVariancey")};
    // GL blend factors are 16-bit enums.
    int src = checkedInt(number(d, "blendFuncSource", kGlOne), 0, 0xffff, kGlOne, {file, "blendFuncSource"});
    int dst = checkedInt(number(d, "blendFuncDestination", kGlOneMinusSrcAlpha), 0, 0xffff, kGlOneMinusSrcAlpha,
                         {file, "blendFuncDestination"});
    // Only two factor pairs count as additive: a destination of one with a source of one or source
    // alpha. Any other pair is drawn with Normal blending.
    c.blend = dst == kGlOne && (src == kGlOne || src == kGlSrcAlpha) ? BlendMode::Additive : BlendMode::Normal;
    // These two drive the emission rate and the end of emission. A NaN duration, for instance,
    // would fail both comparisons in update, and the emitter would never stop.
    if (!std::isfinite(c.life) || !std::isfinite(c.duration)) {
        log("ParticleSystem: %s has a lifespan or duration that is not a number", name.c_str());
        return false;
    }
    config_ = c;
    // Spreads the full count over one mean lifetime: 100 particles living 2 seconds give 50 per
    // second. A lifespan of zero or less gives rate 0, which update takes as "emit nothing".
    emissionRate_ = c.life > 0 ? c.maxParticles / c.life : 0;
    if (!loadTexture(d, textureFolder, name)) return false;
    particles_.reserve(static_cast<size_t>(c.maxParticles));
    // The multiplier is odd, so different counter values give different products in 32 bits, and
    // the exclusive-or keeps them different.
    setRandomSeed(0x9E3779B9u ^ (++g_seedCounter * 0x85EBCA6Bu));
    resetSystem();
    return true;
}

// Tries the named file first and the embedded image second. A named file that fails to load is not
// an error in itself; it only falls through to textureImageData.
bool ParticleSystem::loadTexture(const ValueMap& d, const std::string& folder, const std::string& name) {
    std::string file;
    if (auto it = d.find("textureFileName"); it != d.end()) file = it->second.asString();
    if (!file.empty()) {
        // Beside the list first, then wherever the search paths find it.
        namespace fs = std::filesystem;
        std::string beside = (fs::path(folder) / file).lexically_normal().string();
        std::error_code ec;
        // The error_code overload makes a missing or unreadable path count as false instead of
        // throwing.
        std::string path = !folder.empty() && fs::is_regular_file(beside, ec)
                               ? beside
                               : FileUtils::getInstance()->fullPathForFilename(file);
        if (!path.empty()) texture_ = TextureCache::getInstance()->addImage(path);
        if (texture_) return true;
    }
    std::string data;
    if (auto it = d.find("textureImageData"); it != d.end()) data = it->second.asString();
    if (data.empty()) {
        log("ParticleSystem: %s names no texture that can be loaded (\"%s\")", name.c_str(), file.c_str());
        return false;
    }
    // Particle designers write base64 text; a <data> element arrives already decoded.
    std::string bytes, error;
    // Text that does not decode as base64 is taken to be the raw bytes themselves.
    if (!decodeBase64(data, bytes)) bytes = data;
    std::string image;
    // 1f 8b opens a gzip stream and 78 is the usual first byte of a zlib stream. Anything else is
    // handed on as an uncompressed image.
    bool packed =
        bytes.size() >= 2 && ((static_cast<uint8_t>(bytes[0]) == 0x1f && static_cast<uint8_t>(bytes[1]) == 0x8b) ||
                              static_cast<uint8_t>(bytes[0]) == 0x78);
    if (!packed) {
        image = bytes;
    } else if (!inflateData(bytes, image, error, 16u << 20)) {
        log("ParticleSystem: %s has damaged textureImageData: %s", name.c_str(), error.c_str());
        return false;
    }
    SDL_Surface* surface = decodeEmbeddedImage(image, error);
    if (!surface) {
        log("ParticleSystem: %s has textureImageData that cannot be used: %s", name.c_str(), error.c_str());
        return false;
    }
    texture_ = Texture::createWithSurface(surface);
    return static_cast<bool>(texture_);
}

// particles_ is left alone, so update goes on ageing what is alive. Emission resumes only through
// resetSystem, which also puts elapsed_ back to zero.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

// The random state is not rewound, so a restart continues the sequence; call setRandomSeed as well
// to replay the same particles.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Clean-up on removal unschedules it; a system added again runs again.
    scheduleUpdate();
}

// Returns a value from -1 to 1. The state must not be zero, since shifts and exclusive-ors would
// keep it there; setRandomSeed replaces 0 with 1 for that reason.
float ParticleSystem::random11() {
    // xorshift32: small, fast and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_) / 4294967295.0f * 2 - 1;
}

// The order of the random11 calls is part of the result: adding, removing or swapping one changes
// every later particle for a given seed.
void ParticleSystem::addParticle() {
    const Config& c = config_;
    Particle p;
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * random11());
    // Drops a particle whose varied life is used up at birth, which also keeps the divisions by t
    // below away from zero. With life 1 and variance 2, a draw of -0.75 gives -0.5, clamped to 0.
    if (p.timeToLive <= 0) return;
    p.pos = {c.posVar.x * random11(), c.posVar.y * random11()};

    auto vary = [&](const Color4F& base, const Color4F& var) {
        return Color4F{clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                       clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11())};
    };
    Color4F start = vary(c.startColor, c.startColorVar), end = vary(c.endColor, c.endColorVar);
    float t = p.timeToLive;
    p.color = start;
    // Change per second: red going from 1 to 0 over 2 seconds gives -0.5.
    p.deltaColor = {(end.r - start.r) / t, (end.g - start.g) / t, (end.b - start.b) / t, (end.a - start.a) / t};

    p.size = std::max(0.0f, c.startSize + c.startSizeVar * random11());
    // An end size of -1 leaves deltaSize at 0 and uses no random number.
    if (c.endSize != -1) {
        float endSize = std::max(0.0f, c.endSize + c.endSizeVar * random11());
        p.deltaSize = (endSize - p.size) / t;
    }
    p.rotation = c.startSpin + c.startSpinVar * random11();
    float endSpin = c.endSpin + c.endSpinVar * random11();
    p.deltaRotation = (endSpin - p.rotation) / t;

    float a = (c.angle + c.angleVar * random11()) * kDegToRad;
    if (c.mode == Mode::Gravity) {
        float speed = c.speed + c.speedVar * random11();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVar * random11();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * random11();
    } else {
        p.radius = c.startRadius + c.startRadiusVar * random11();
        float endRadius = c.endRadius + c.endRadiusVar * random11();
        p.deltaRadius = c.endRadius == -1 ? 0 : (endRadius - p.radius) / t;
        p.angle = a;
        // Holds radians per second despite its name, because update adds it to an angle in
        // radians.
        p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * random11()) * kDegToRad;
        // Replaces the position variance set earlier: in this mode the particle sits on a circle
        // around the origin, opposite its angle. Angle 0 and radius 10 give x = -10.
        p.pos = {-std::cos(a) * p.radius, -std::sin(a) * p.radius};
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    size_t total = static_cast<size_t>(config_.maxParticles);
    if (active_ && emissionRate_ > 0) {
        // Seconds per particle, the inverse of the emission rate: 50 per second gives 0.02.
        float rate = 1.0f / emissionRate_;
        // Time is banked only while there is room, so a long spell at the limit does not build up
        // a burst for later.
        if (particles_.size() < total) emitCounter_ += dt;
        // With 0.05 banked and 0.02 per particle, two are added and about 0.01 carries over to the
        // next frame. A particle that addParticle drops is paid for too.
        while (particles_.size() < total && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        if (config_.duration >= 0 && config_.duration < elapsed_) stopSystem();
    } else if (active_) {
        // Without emission the duration still has to run out, or auto-remove would never come due.
        elapsed_ += dt;
        if (config_.duration >= 0 && config_.duration < elapsed_) stopSystem();
    }

    // Particles added above are aged by the full dt in this same pass.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put because the one moved in has not been aged yet.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (config_.mode == Mode::Gravity) {
            Vec2 radial;
            float len = p.pos.length();
            // At the origin there is no outward direction, and dividing by the length would give
            // NaN.
            if (len > 0) radial = p.pos / len;
            // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + config_.gravity;
            // Velocity changes before position, so this frame's acceleration already counts in
            // this frame's move.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (!active_ && particles_.empty() && autoRemove_ && getParent()) {
        unscheduleUpdate();
        removeFromParent();  // the scheduler holds us until this update returns
    }
}

void ParticleSystem::draw(Renderer& renderer, const VisitState& state) {
    if (particles_.empty()) return;
    Color4B tint = vertexColor(state);
    if (tint.a == 0) return;
    const AffineTransform& m = state.nodeToWorld;
    // Clearing keeps the capacity, so later frames can refill these buffers without allocating.
    vertices_.clear();
    indices_.clear();
    // Scales a colour fraction by the node's tint: 0.5 with a tint of 200 gives 100. Colours may
    // drift outside 0 to 1 while ageing, and the clamp keeps the result within a byte.
    auto byte = [](float f, uint8_t k) { return static_cast<uint8_t>(std::lround(clamp01(f) * k)); };
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        Color4B c{byte(p.color.r, tint.r), byte(p.color.g, tint.g), byte(p.color.b, tint.b), byte(p.color.a, tint.a)};
        if (c.a == 0) continue;
        float h = p.size / 2;
        // Clockwise for positive angles, as nodes turn.
        float r = -p.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        auto corner = [&](float x, float y) {
            return m.apply(Vec2(p.pos.x + x * cs - y * sn, p.pos.y + x * sn + y * cs));
        };
        int base = static_cast<int>(vertices_.size());
        // Bottom corners take v = 1 and top corners v = 0, because y runs up here and down in the
        // image.
        vertices_.push_back({corner(-h, -h), c, {0, 1}});
        vertices_.push_back({corner(h, -h), c, {1, 1}});
        vertices_.push_back({corner(-h, h), c, {0, 0}});
        vertices_.push_back({corner(h, h), c, {1, 0}});
        // Two triangles sharing the diagonal between corners 1 and 2. The second quad starts at
        // base 4 and so uses 4, 5, 6, 6, 5, 7.
        for (int i : {0, 1, 2, 2, 1, 3}) indices_.push_back(base + i);
    }
    // Particles can be alive yet all skipped for having no size or no alpha.
    if (vertices_.empty()) return;
    renderer.drawTriangles(texture_.get(), config_.blend, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
}

}  // namespace engine
