#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>

#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/GameStore.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "WorldTestSupport.h"
#include "engine/render/SdlTarget.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/storage/StoreWriter.h"
#include "support/Golden.h"

using namespace engine;

namespace {

// Whole runs on a playable course of gentle slopes, one that pulses and blinks, and a level table
// that reaches its hardest row at 600 m, driven through real taps.
class RunTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        useCourse(TEST_FIXTURES "/course_run.tmx");
        useLevels(TEST_FIXTURES "/levels_run.csv");
        // A fixed but varied sequence of draws, so that every group and effect turns up.
        std::mt19937 gen(20261222);
        for (int i = 0; i < 4000; ++i) draws.push_back(static_cast<uint32_t>(gen()));
        buildWorld();
        startRun();
    }
    // The wire's height and slope where it crosses x, if it does.
    std::optional<std::pair<float, float>> wireAt(float x) {
        const auto& p = world->getLine()->getPolylinePoints();
        for (size_t k = 0; k + 1 < p.size(); ++k)
            if (p[k].x <= x && x <= p[k + 1].x && p[k].x < p[k + 1].x) {
                const float m = (p[k + 1].y - p[k].y) / (p[k + 1].x - p[k].x);
                return std::make_pair(p[k].y + m * (x - p[k].x), m);
            }
        return std::nullopt;
    }
    // Whether the ring, with its centre at height y, would touch the wire once it has scrolled
    // dx further, were the wire halfWidth thick.
    bool wouldTouch(float y, float dx, float halfWidth) {
        PlayerObject* ring = world->getPlayer();
        const auto& p = world->getLine()->getPolylinePoints();
        const Vec2 upper(ring->getPositionX() - 2, y + 54);
        Vec2 contact;
        for (size_t i = 1; i < p.size(); ++i)
            if (GameLayer::checkColiBetweenCircleAndSegment(upper, ring->getCollisionRadius(), p[i - 1] - Vec2(dx, 0),
                                                            p[i] - Vec2(dx, 0), halfWidth, contact))
                return true;
        return false;
    }
    // A player who taps at the last moment before the ring's upper circle would come down onto
    // the wire, allowing for the widest the wire may pulse to. The circles are 50 below and 54
    // above the ring's centre, 2 left of it.
    void autopilot() {
        PlayerObject* ring = world->getPlayer();
        LineObject* wire = world->getLine();
        const float dt = 1.0f / 60;
        const float width = wire->getIsScaling() ? std::max(wire->getLineWidth(), wire->getAnimation()->getMaxValue())
                                                 : wire->getLineWidth();
        const float speed = ring->getSpeed() + ring->getGravity() * dt;
        const float y = ring->getPositionY() + speed * dt;
        const float dx = world->getScrollSpeed() * dt;
        auto next = wireAt(ring->getPositionX() - 2 + dx);
        if (!next || speed >= 0) return;
        // Near a joint the touch test reaches less far: check the height as well.
        const auto [wireY, slope] = *next;
        const float reach = (ring->getCollisionRadius() + width * 0.5f) * std::sqrt(1 + slope * slope);
        if (y + 54 - wireY < reach + 0.5f || wouldTouch(y, dx, width * 0.5f + 0.5f)) tap({160, 100});
    }
    bool dead() const { return !scene->gameEnds.empty(); }
};

TEST_F(RunTest, WithTapsTheRingSurvivesTheCourseIntoItsHardestRows) {
    size_t longestWire = 0;
    bool scaled = false, blinked = false;
    for (int frame = 0; frame < 60 * 360 && !dead(); ++frame) {
        autopilot();
        step();
        longestWire = std::max(longestWire, world->getLine()->getLocalPoints().size());
        scaled |= world->getLine()->getIsScaling();
        blinked |= world->getLine()->getIsBlinking();
    }
    EXPECT_FALSE(dead()) << "died at " << world->getDistance() << " m";
    EXPECT_EQ(scene->score, 719) << "two metres per second";
    EXPECT_LT(longestWire, 20u) << "trimming behind and extending ahead keep the wire short";
    EXPECT_EQ(Level::getCurrentLevelIndex(), 3);
    EXPECT_TRUE(scaled);
    EXPECT_TRUE(blinked);
}

TEST_F(RunTest, WithoutTapsTheRingFallsAndDies) {
    int frames = 0;
    while (!dead() && frames < 600) {
        step();
        ++frames;
    }
    ASSERT_TRUE(dead());
    EXPECT_EQ(scene->gameEnds, (std::vector<bool>{false}));
    PlayerObject* ring = world->getPlayer();
    EXPECT_FALSE(ring->getIsAlive());
    EXPECT_LT(ring->getPositionY(), 240) << "it fell onto the wire";
    EXPECT_EQ(played("SE_Miss.mp3"), 1);
    auto* explosion = dynamic_cast<ParticleSystem*>(world->getChildByTag(GameLayer::kTagExplosion));
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->getPosition(), ring->getPosition());
    EXPECT_TRUE(explosion->isAutoRemoveOnFinish());
    EXPECT_TRUE(world->getLine()->isVisible());

    // The world stands still: no more frames of the run, while the grey-out plays.
    const float distance = world->getDistance();
    const Vec2 wireAt = world->getLine()->getPosition();
    tap({160, 100});
    step(13);
    EXPECT_EQ(world->getDistance(), distance);
    EXPECT_EQ(world->getLine()->getPosition(), wireAt);
    EXPECT_EQ(played("SE_Jump.mp3"), 1) << "only the first frame's jump";
    EXPECT_EQ(ring->getColor(), (Color3B{100, 100, 100}));
    EXPECT_EQ(world->getChildByTag(GameLayer::kTagPlayerMask)->getColor(), (Color3B{100, 100, 100}));
    EXPECT_EQ(scene->gameEnds.size(), 1u);
}

// How far p is from the polyline.
float distanceToWire(const std::vector<Vec2>& wire, Vec2 p) {
    float best = INFINITY;
    for (size_t i = 1; i < wire.size(); ++i) {
        const Vec2 s = wire[i] - wire[i - 1];
        const float t = std::clamp((p - wire[i - 1]).dot(s) / s.dot(s), 0.0f, 1.0f);
        best = std::min(best, (wire[i - 1] + s * t - p).length());
    }
    return best;
}

TEST_F(RunTest, TheDeathMarksWhereTheRingTouchedTheWireOverTheBurst) {
    for (int frames = 0; frames < 600 && !dead(); ++frames) step();
    ASSERT_TRUE(dead());
    PlayerObject* ring = world->getPlayer();
    Node* mark = world->getChildByTag(GameLayer::kTagContactMark);
    ASSERT_NE(mark, nullptr);
    EXPECT_GT(mark->getLocalZOrder(), world->getChildByTag(GameLayer::kTagExplosion)->getLocalZOrder());
    const Vec2 contact = world->getContactPoint();
    EXPECT_EQ(mark->getPosition(), contact);
    // On the wire's centre line, within reach of one of the ring's circles: where the test found
    // the touch, not where the ring stands.
    EXPECT_LT(distanceToWire(world->getLine()->getPolylinePoints(), contact), 1e-3f);
    const float reach = ring->getCollisionRadius() + world->getLine()->getLineWidth() * 0.5f;
    float nearest = INFINITY;
    for (const Vec2& c : ring->getCollisionPoints()) nearest = std::min(nearest, (c - contact).length());
    EXPECT_LE(nearest, reach + 1e-3f);
    EXPECT_GT((contact - ring->getPosition()).length(), 20) << "the ring fell onto the wire with its upper bar";

    // The burst's sparks are drawn from its own generator: fixed here so the picture is the same.
    auto* burst = dynamic_cast<ParticleSystem*>(world->getChildByTag(GameLayer::kTagExplosion));
    ASSERT_NE(burst, nullptr);
    burst->setRandomSeed(7);
    std::unique_ptr<SdlTarget> target(SdlTarget::createOffscreen(640, 960));
    ASSERT_TRUE(target);
    Director::getInstance()->setRenderTarget(target.get());
    step(30);
    Director::getInstance()->setRenderTarget(nullptr);
    SDL_Surface* frame = target->readPixels();
    EXPECT_TRUE(matchesGolden(frame, "death_2x3"));
    SDL_FreeSurface(frame);
}

TEST_F(RunTest, EveryRunIsWrittenAsTheLastAndALongerOneAsTheBest) {
    // The scene commits the death through the game's store; here the test does, as the scene would.
    auto runToDeath = [&] {
        for (int frames = 0; frames < 600 && !dead(); ++frames) step();
        ASSERT_TRUE(dead());
        GameStore::commitDeath({GameMode::Normal, world->getRecord().distance, &world->getRecord()});
        engine::StoreWriter::getInstance()->drain();
    };
    runToDeath();
    const std::string last = dir.string() + "/" + Replay::kLastFile, best = dir.string() + "/" + Replay::kBestFile;
    Replay written;
    std::string error;
    ASSERT_TRUE(Replay::load(last, written, error)) << error;
    EXPECT_EQ(written.taps, world->getRecord().taps);
    EXPECT_EQ(written.taps.front(), 0) << "the run's opening jump";
    EXPECT_EQ(written.deathStep, world->getRecord().deathStep);
    EXPECT_EQ(written.distance, static_cast<long long>(world->getDistance()));
    EXPECT_EQ(written.screenWidth, 640);
    EXPECT_EQ(written.screenHeight, 960);

    struct Case {
        const char* what;
        long long storedDistance;
        bool otherCourse;
        bool replaced;
    };
    const Case cases[] = {
        {"a longer best stays", 1000, false, false},
        {"a best as long stays", written.distance, false, false},
        {"a shorter best is replaced", -1, false, true},
        {"a best of another course is replaced, however long", 1000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay stored = written;
        stored.taps = {0, 7, 9};
        stored.distance = c.storedDistance;
        if (c.otherCourse) stored.courseDigest = "fnv1a64:0000000000000000";
        ASSERT_TRUE(stored.save(best));
        GameStore::reset();  // a restart: the store reads the best run again
        buildWorld();
        startRun();
        runToDeath();
        Replay now;
        ASSERT_TRUE(Replay::load(best, now, error)) << error;
        EXPECT_EQ(now.taps == stored.taps, !c.replaced);
    }
}

// Pictures of a run in progress and of its end, kept in the temporary folder for people to look
// at.
TEST_F(RunTest, ARunAndItsEndAreDrawn) {
    auto target = SdlTarget::createOffscreen(640, 960);
    ASSERT_TRUE(target);
    Director* director = Director::getInstance();
    director->setRenderTarget(target.get());
    auto capture = [&](const char* name) {
        const auto path = (std::filesystem::temp_directory_path() / name).string();
        bool saved = false;
        director->captureScreen([&](bool ok, const std::string&) { saved = ok; }, path);
        step();
        EXPECT_TRUE(saved) << path;
    };
    for (int frame = 0; frame < 60 * 14 && !dead(); ++frame) {
        autopilot();
        step();
    }
    ASSERT_FALSE(dead());
    capture("ring_run_in_progress.png");
    for (int frame = 0; frame < 300 && !dead(); ++frame) step();
    ASSERT_TRUE(dead());
    step(12);
    capture("ring_run_end.png");
    director->setRenderTarget(nullptr);
}

}  // namespace
