/*
 * Checks the particle emitter against values worked out from its settings: how many particles live
 * after a number of frames, and the place, size and colour of each at its age. Most tests start
 * from a dictionary without variance, override the few keys they are about, and build a seeded
 * emitter from it. A step is 1/60 s, so frame counts stand for times. Other tests load lists from
 * files to check where textures come from and what is refused, reading the log lines gathered by
 * the base fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/NullTarget.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
// A plain emitter: no variance anywhere, so each particle's state follows from its age.
ValueMap settings(std::initializer_list<std::pair<const std::string, Value>> overrides = {}) {
    // Duration -1 emits without end. Size runs from 10 to 30, red and alpha from 1 to 0, while
    // green and blue stay at 1, so a test can tell a channel that changes from one that must not.
    ValueMap d{{"maxParticles", 60},
               {"duration", -1.0},
               {"particleLifespan", 2.0},
               {"angle", 0.0},
               {"emitterType", 0},
               {"speed", 0.0},
               {"gravityx", 0.0},
               {"gravityy", 0.0},
               {"startParticleSize", 10.0},
               {"finishParticleSize", 30.0},
               {"startColorRed", 1.0},
               {"startColorGreen", 1.0},
               {"startColorBlue", 1.0},
               {"startColorAlpha", 1.0},
               {"finishColorRed", 0.0},
               {"finishColorGreen", 1.0},
               {"finishColorBlue", 1.0},
               {"finishColorAlpha", 0.0},
               {"textureFileName", "square.png"}};
    // An override replaces a default of the same key, and a key not listed above is added.
    for (auto& [k, v] : overrides) d[k] = v;
    return d;
}
}  // namespace

class ParticleSystemTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
        scene = Scene::create();
        runScene(scene);
    }
    void TearDown() override {
        // The cache is a singleton that outlives the test, so it is emptied here to keep one
        // test's textures from being found by the next.
        TextureCache::getInstance()->removeAllTextures();
        EngineFixture::TearDown();
    }
    // Builds an emitter from a dictionary, with the fixture's particle folder as the place to look
    // for its texture. A refused dictionary comes back as null, which callers check. The fixed
    // seed makes spread values repeat from run to run and from one emitter to another.
    RefPtr<ParticleSystem> make(const ValueMap& d) {
        auto p = ParticleSystem::createWithDictionary(d, std::string(TEST_FIXTURES) + "/particles");
        if (p) p->setRandomSeed(7);
        return p;
    }
    RefPtr<Scene> scene;
};

TEST_F(ParticleSystemTest, ABurstEndsAndRemovesItselfAfterItsLastParticleDies) {
    auto burst = ParticleSystem::create("particles/burst.plist");
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->getBlendMode(), BlendMode::Additive);  // SRC_ALPHA, ONE
    EXPECT_FLOAT_EQ(burst->getEmissionRate(), 40);          // 20 particles / 0.5 s
    burst->setAutoRemoveOnFinish(true);
    scene->addChild(burst);
    step(6);  // 0.1 s: the duration
    EXPECT_GT(burst->getParticleCount(), 0u);
    step(6);  // 0.2 s: no longer emitting, particles still alive
    // The end of emission does not end the system: it stays in the scene until its last particle
    // is gone.
    EXPECT_FALSE(burst->isActive());
    EXPECT_GT(burst->getParticleCount(), 0u);
    EXPECT_EQ(burst->getParent(), scene.get());
    step(24);  // 0.6 s: the last one, born before 0.1 s, has lived its 0.5 s
    EXPECT_EQ(burst->getParticleCount(), 0u);
    // The local handle keeps the system alive after it has left the scene, so it can still be
    // asked for its parent.
    EXPECT_EQ(burst->getParent(), nullptr);

    // Without auto-remove it stays, empty.
    auto kept = ParticleSystem::create("particles/burst.plist");
    scene->addChild(kept);
    step(60);
    EXPECT_EQ(kept->getParticleCount(), 0u);
    EXPECT_EQ(kept->getParent(), scene.get());
}

TEST_F(ParticleSystemTest, EmitsMaxParticlesOverLifespanPerSecondUpToTheMaximum) {
    auto p = make(settings());  // 60 over a 2 s life: 30 a second
    ASSERT_TRUE(p);
    scene->addChild(p);
    step(1);  // added during this tick's set-up: starts with the next
    step(60);
    EXPECT_NEAR(static_cast<double>(p->getParticleCount()), 30, 1);
    step(60);
    EXPECT_NEAR(static_cast<double>(p->getParticleCount()), 60, 1);
    // After four seconds births and deaths balance at 30 a second times 2 s. The maximum is a hard
    // bound; one fewer is allowed for a particle that has died before its successor is due.
    step(120);
    EXPECT_LE(p->getParticleCount(), 60u);
    EXPECT_GE(p->getParticleCount(), 59u);
}

TEST_F(ParticleSystemTest, ParticlesAgeTowardsTheirFinishSizeAndColourAndFallWithGravity) {
    auto p = make(settings({{"gravityy", -100.0}, {"maxParticles", 10}, {"particleLifespan", 1.0}}));
    ASSERT_TRUE(p);
    scene->addChild(p);
    // The first frame only starts the emitter; the other 30 make half a second, at 10 particles a
    // second about 5.
    step(31);
    ASSERT_GT(p->getParticleCount(), 3u);
    for (const auto& q : p->getParticles()) {
        // Without variance every particle is born with 1 s to live, so its age follows from the
        // time left.
        float age = 1.0f - q.timeToLive;
        // Halfway through its life a particle has size 10 + 20 * 0.5 = 20.
        EXPECT_NEAR(q.size, 10 + 20 * age, 0.01f);
        EXPECT_NEAR(q.color.r, 1 - age, 0.01f);
        EXPECT_NEAR(q.color.a, 1 - age, 0.01f);
        EXPECT_NEAR(q.color.g, 1, 0.01f);
        // In this mode dir is the velocity. One frame of gravity changes it by 100 / 60, about
        // 1.7, which the tolerance has to cover.
        EXPECT_NEAR(q.dir.y, -100 * age, 2.0f);
        // Half of 100 times the age squared. Moving frame by frame differs from that exact curve
        // by less than half a point at 0.5 s.
        EXPECT_NEAR(q.pos.y, -50 * age * age, 1.0f);
        EXPECT_FLOAT_EQ(q.pos.x, 0);
    }
    // finishParticleSize -1 keeps the start size.
    auto same = make(settings({{"finishParticleSize", -1.0}}));
    scene->addChild(same);
    step(30);
    for (const auto& q : same->getParticles()) EXPECT_FLOAT_EQ(q.size, 10);
}

TEST_F(ParticleSystemTest, SpeedAngleAndAccelerationsMoveGravityModeParticles) {
    // Straight up at 50 points a second.
    auto up = make(settings({{"angle", 90.0}, {"speed", 50.0}}));
    // Outward radial acceleration from a spread start: particles speed away from the centre.
    auto radial = make(settings({{"radialAcceleration", 100.0}, {"sourcePositionVariancex", 10.0}}));
    scene->addChild(up);
    scene->addChild(radial);
    step(31);
    ASSERT_GT(up->getParticleCount(), 0u);
    for (const auto& q : up->getParticles()) {
        float age = 2.0f - q.timeToLive;
        // One frame of movement is 50 / 60, about 0.83 points, just inside the tolerance.
        EXPECT_NEAR(q.pos.y, 50 * age, 1.0f);
        EXPECT_NEAR(q.pos.x, 0, 1e-3f);
    }
    ASSERT_GT(radial->getParticleCount(), 0u);
    for (const auto& q : radial->getParticles()) {
        // A particle exactly on the centre has no outward direction, so it is left out.
        if (q.pos.x != 0) {
            // Velocity and position have the same sign when the particle moves outward. The start
            // speed is 0, so this velocity comes from the acceleration alone.
            EXPECT_GT(q.dir.x * q.pos.x, 0);
        }
    }
}

TEST_F(ParticleSystemTest, RadiusModeCirclesAtItsRadius) {
    auto p = make(settings({{"emitterType", 1},
                            {"maxRadius", 50.0},
                            {"minRadius", 50.0},
                            {"rotatePerSecond", 90.0},
                            {"angleVariance", 180.0}}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getConfig().mode, ParticleSystem::Mode::Radius);
    scene->addChild(p);
    step(40);
    ASSERT_GT(p->getParticleCount(), 0u);
    for (const auto& q : p->getParticles()) {
        // Equal start and end radii keep the distance at 50 through the whole life, while the
        // angle variance of 180 spreads the particles around the circle.
        EXPECT_NEAR(q.pos.length(), 50, 1e-3f);
        // Kept in radians despite its name: 90 degrees a second is stored as about 1.5708.
        EXPECT_FLOAT_EQ(q.degreesPerSecond, 90 * 0.017453292519943295f);
    }
}

TEST_F(ParticleSystemTest, BlendFunctionsMapToBlendModes) {
    struct Case {
        int src, dst;
        BlendMode want;
    };
    // In these pairs the destination decides: 1 gives additive and 771 normal, with either source.
    const Case cases[] = {{1, 1, BlendMode::Additive},
                          {770, 1, BlendMode::Additive},
                          {770, 771, BlendMode::Normal},
                          {1, 771, BlendMode::Normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.src << "/" << c.dst);
        auto p = make(settings({{"blendFuncSource", c.src}, {"blendFuncDestination", c.dst}}));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getBlendMode(), c.want);
    }
}

TEST_F(ParticleSystemTest, TextureComesFromBesideTheListOrFromTheEmbeddedImage) {
    auto fromFile = ParticleSystem::create("particles/burst.plist");
    ASSERT_TRUE(fromFile);
    // The key is the list's own folder joined with the file name it gives, and the emitter shares
    // the cached texture instead of holding a second copy.
    EXPECT_EQ(fromFile->getTexture(), TextureCache::getInstance()->getTextureForKey("particles/square.png"));
    auto embedded = ParticleSystem::create("particles/embedded.plist");
    ASSERT_TRUE(embedded);
    ASSERT_TRUE(embedded->getTexture());
    EXPECT_EQ(embedded->getTexture()->getPixelsWide(), 8);

    // A list without a usable texture gives no emitter at all, and the log names the list that
    // failed.
    EXPECT_FALSE(ParticleSystem::create("particles/missing_texture.plist"));
    EXPECT_TRUE(logged("missing_texture.plist"));
    EXPECT_FALSE(ParticleSystem::create("particles/damaged_texture.plist"));
    EXPECT_TRUE(logged("damaged_texture.plist"));
    EXPECT_FALSE(ParticleSystem::create("particles/absent.plist"));
    EXPECT_TRUE(logged("absent.plist"));
}

TEST_F(ParticleSystemTest, AnEmbeddedImageIsMeasuredBeforeItIsDecoded) {
    auto tiff = ParticleSystem::create("particles/embedded_tiff.plist");
    ASSERT_TRUE(tiff);
    ASSERT_TRUE(tiff->getTexture());
    EXPECT_EQ(tiff->getTexture()->getPixelsWide(), 8);

    // Headers that would have the image library allocate terabytes, and hundreds of petabytes.
    const struct {
        // At four bytes a pixel, a million squared is 4 TB, and 268435456 squared is about 288
        // petabytes. The exact text is matched to show that the size check refused the image, not
        // a decoder that failed later.
        const char* file;
        const char* claim;
    } hostile[] = {
        {"particles/huge_png.plist", "claims 1000000x1000000 pixels; at most 2048 a side"},
        {"particles/huge_tiff.plist", "claims 268435456x268435456 pixels; at most 2048 a side"},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.file);
        // Cleared so that the claim found below belongs to this file and not to the one before.
        logLines.clear();
        EXPECT_FALSE(ParticleSystem::create(c.file));
        EXPECT_TRUE(logged(c.claim)) << (logLines.empty() ? "" : logLines.back());
    }
}

TEST_F(ParticleSystemTest, GameParticleFilesLoad) {
    // Leaves the fixture files for the game's own resources. The search paths let a list and its
    // image be found by bare name in their different folders.
    FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
    FileUtils::getInstance()->setSearchPaths({"particle", "images", "data", "fonts", "sounds"});
    for (const char* file : {"particle_explosion.plist", "ending_particle.plist"}) {
        SCOPED_TRACE(file);
        auto p = ParticleSystem::create(file);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->getTexture());
        EXPECT_GT(p->getConfig().maxParticles, 0);
    }
}

TEST_F(ParticleSystemTest, HostileNumbersAreCheckedWhereTheyAreReadAndTheSameSeedGivesTheSameParticles) {
    using Mode = ParticleSystem::Mode;
    constexpr int kLimit = ParticleSystem::kMaxParticlesLimit;
    // Each row damages one key and gives the number as the log prints it, followed by the settings
    // that must result. A count is clamped to the nearest bound; a bad mode or blend value falls
    // back to a default. The range has to be checked before any narrowing to int: 4294967297 is
    // 2^32 + 1, which would wrap to 1 and silently select radius mode.
    const struct {
        const char* key;
        Value value;
        const char* shown;
        int maxParticles;
        Mode mode;
        BlendMode blend;
    } cases[] = {
        {"maxParticles", Value(2000000000), "2000000000", kLimit, Mode::Gravity, BlendMode::Normal},
        {"maxParticles", Value(4223726857.0), "4223726857", kLimit, Mode::Gravity, BlendMode::Normal},
        {"maxParticles", Value(-1e30), "-1e+30", 0, Mode::Gravity, BlendMode::Normal},
        // Falling back to gravity mode and to the default blend of (one, one minus source alpha).
        {"emitterType", Value(4294967297.0), "4294967297", 60, Mode::Gravity, BlendMode::Normal},
        {"blendFuncSource", Value(1e30), "1e+30", 60, Mode::Gravity, BlendMode::Normal},
        {"blendFuncDestination", Value(-1e30), "-1e+30", 60, Mode::Gravity, BlendMode::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.shown);
        logLines.clear();
        auto p = make(settings({{c.key, c.value}}));
        ASSERT_TRUE(p);
        // Rows about other keys expect 60 here, so one bad value must not disturb the rest of the
        // settings.
        EXPECT_EQ(p->getConfig().maxParticles, c.maxParticles);
        EXPECT_EQ(p->getConfig().mode, c.mode);
        EXPECT_EQ(p->getBlendMode(), c.blend);
        // Exactly one line: the damaged key is reported once and the good ones not at all.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(std::string("\"") + c.key + "\" is " + c.shown + ", outside"), std::string::npos)
            << logLines[0];
    }
    // The file's name leads the line, even when the list is refused later for want of a texture.
    logLines.clear();
    EXPECT_FALSE(ParticleSystem::create("particles/huge_count.plist"));
    EXPECT_TRUE(
        logged("ParticleSystem: \"particles/huge_count.plist\": \"maxParticles\" is 4223726857, outside 0 "
               "to 10000; using 10000"));

    auto spread = settings({{"angleVariance", 180.0}, {"speed", 40.0}, {"speedVariance", 20.0}});
    // Both get the same seed from make and join the scene before the same frame, so any difference
    // would mean that their random draws are not their own.
    auto one = make(spread), two = make(spread);
    scene->addChild(one);
    scene->addChild(two);
    step(20);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(one->getParticleCount(), two->getParticleCount());
    for (size_t i = 0; i < one->getParticleCount(); ++i)
        EXPECT_EQ(one->getParticles()[i].pos, two->getParticles()[i].pos);
}

TEST_F(ParticleSystemTest, DrawsAllParticlesInOneBatch) {
    auto p = make(settings());
    scene->addChild(p);
    step(30);
    ASSERT_GT(p->getParticleCount(), 5u);
    NullTarget null({640, 960});
    Director::getInstance()->setRenderTarget(&null);
    step();
    // The emitter is the only thing in the scene that draws, so the whole frame's count is its
    // own.
    EXPECT_EQ(null.getBatches(), 1);
    // The target is a local, while the director lives on, so it is detached before it goes out of
    // scope.
    Director::getInstance()->setRenderTarget(nullptr);
}

TEST_F(ParticleSystemTest, RemovedDuringAnUpdateDoesNotCrash) {
    // A node whose update removes the emitter (and itself) in the middle of a frame.
    struct Remover : Node {
        RefPtr<Node> victim;
        // Releases its hold on the victim after removing it, then removes itself while its own
        // update is still running. A further call would find no victim and skip the first step.
        void update(float) override {
            if (victim) victim->removeFromParent();
            victim.reset();
            removeFromParent();
        }
    };
    auto p = make(settings());
    auto remover = engine::create<Remover>();
    remover->victim = p;
    scene->addChild(p);
    scene->addChild(remover);
    // Without this the node's update would not be called and nothing would be removed.
    remover->scheduleUpdate();
    step(5);
    EXPECT_EQ(p->getParent(), nullptr);
    // Added again it runs again.
    size_t count = p->getParticleCount();
    scene->addChild(p);
    step(30);
    // Particles live 2 s and only 35 frames pass in all, so none can die of age in between, and a
    // higher count means that emission has resumed.
    EXPECT_GT(p->getParticleCount(), count);
}
