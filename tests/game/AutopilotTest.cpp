#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "WorldTestSupport.h"

using namespace engine;

namespace {

// The autopilot on a world in a recording scene: it has to start the run itself with taps.
class AutopilotTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        useCourse("data/ring_levels.tmx");
        useLevels("data/ring_levels.csv");
        std::mt19937 gen(7);
        for (int i = 0; i < 20000; ++i) draws.push_back(static_cast<uint32_t>(gen()));
        buildWorld();
    }
    void TearDown() override {
        pilot.reset();
        RunFixture::TearDown();
    }
    bool dead() const { return !scene->gameEnds.empty(); }
    RefPtr<Autopilot> pilot;
};

}  // namespace

TEST_F(AutopilotTest, StartsTheRunWithTapsAndKeepsTheRingThreaded) {
    pilot = Autopilot::create();
    pilot->attach();
    step(120);
    ASSERT_TRUE(world->getIsJumpEnabled()) << "two start taps";
    EXPECT_EQ(pilot->getRunCount(), 1);
    for (int frame = 0; frame < 60 * 90 && !dead(); ++frame) step();
    EXPECT_FALSE(dead()) << "died at " << world->getDistance() << " m";
    EXPECT_GT(world->getDistance(), 170);
    EXPECT_GT(pilot->getLastHorizon(), 40) << "plans most of the screen ahead";
}

TEST_F(AutopilotTest, TapsOnlyThroughTouchesTheGameHears) {
    pilot = Autopilot::create();
    pilot->attach();
    step(120);
    ASSERT_TRUE(world->getIsJumpEnabled());
    // With touches switched off the game hears nothing, so the ring falls however the pilot taps.
    world->getInputLayer()->setTouchEnabled(false);
    for (int frame = 0; frame < 60 * 10 && !dead(); ++frame) step();
    EXPECT_TRUE(dead());
    EXPECT_GT(pilot->getTapCount(), 2) << "it kept trying";
}

TEST_F(AutopilotTest, SeeingLateCostsLittleButTimingNoiseEndsRuns) {
    auto play = [&](const AutopilotSkill& skill, int frames) {
        TearDown();
        SetUp();
        pilot = Autopilot::create(skill);
        pilot->attach();
        for (int frame = 0; frame < frames && !dead(); ++frame) step();
        return world->getDistance();
    };
    // 200 ms to react but perfectly timed: a minute and a half without a miss.
    AutopilotSkill late;
    late.reactionFrames = 12;
    EXPECT_GT(play(late, 60 * 90), 170);
    EXPECT_FALSE(dead());

    // The same with taps spread by 25 ms, playing by the width as drawn: the human-like player.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        AutopilotSkill human = late;
        human.timingSpread = 1.5f;
        human.swellFactor = 1;
        human.seed = seed;
        EXPECT_LT(play(human, 60 * 300), 600);
        EXPECT_TRUE(dead());
    }
}

// A plan is kept for the two frames after it instead of planning afresh, and a tap it aimed at
// lands in the frame aimed at, whether it was committed in the frame planned or in a frame kept.
TEST_F(AutopilotTest, KeepsEachPlanForTwoFramesAndTapsWhereItAimed) {
    pilot = Autopilot::create({.reactionFrames = 12});  // no spread: each tap lands where aimed
    const long reach = 1 + 12;
    std::set<long> aimsCommitted, tapsLanded;
    bool keeping = false;
    int plannedAt = 0, keptFrames = 0, kept = 0, keptCommits = 0;
    long keptAim = -1;
    pilot->setTrace([&](const std::string& line) {
        int frame = 0;
        long aim = 0;
        if (std::sscanf(line.c_str(), "frame %d: ring %*f (phase %*d): keeps the aim %ld", &frame, &aim) == 2) {
            ++kept;
            ASSERT_TRUE(keeping) << "keeps a plan it does not have: " << line;
            EXPECT_EQ(frame, plannedAt + keptFrames + 1) << line;
            EXPECT_EQ(aim, keptAim) << line;
            ++keptFrames;
            if (aim <= frame + reach) {
                aimsCommitted.insert(aim);
                ++keptCommits;
                keeping = false;
            }
            if (keptFrames == 2) keeping = false;
            return;
        }
        const size_t at = line.find(", aim ");
        ASSERT_NE(at, std::string::npos) << "every frame of this run plans or keeps a plan: " << line;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d", &frame), 1);
        aim = std::atol(line.c_str() + at + 6);
        EXPECT_FALSE(keeping) << "planned again while keeping a plan: " << line;
        if (aim <= frame + reach) {
            aimsCommitted.insert(aim);
            return;
        }
        keeping = true;
        plannedAt = frame;
        keptFrames = 0;
        keptAim = aim;
    });
    pilot->attach();
    int taps = 0;
    for (int frame = 0; frame < 60 * 60 && !dead(); ++frame) {
        step();
        if (pilot->getTapCount() == taps) continue;
        taps = pilot->getTapCount();
        // The finger goes down in the frame before the one its tap lands in.
        if (pilot->getRunFrame() > 0) tapsLanded.insert(pilot->getRunFrame() + 1);
    }
    EXPECT_FALSE(dead());
    EXPECT_GT(kept, 600);
    EXPECT_GT(keptCommits, 10) << "some taps are committed in a kept frame";
    EXPECT_EQ(tapsLanded, aimsCommitted);
}

// How the autopilot plays, pinned: each player on its seed, against the taps and the frame of death
// recorded when the table was written. Other tools pick seeds by its play and replays depend on it,
// so a faster plan must play exactly alike; a change meant to play otherwise writes the table anew.
TEST_F(AutopilotTest, PlaysEachSeedAsRecorded) {
    struct Case {
        const char* name;
        AutopilotSkill skill;
        int taps, lastTapFrame, deathFrame;  // deathFrame -1: alive after the frames played
    };
    const AutopilotSkill human{.reactionFrames = 12, .timingSpread = 2, .swellFactor = 1};
    auto onSeed = [](AutopilotSkill s, uint32_t seed) {
        s.seed = seed;
        return s;
    };
    const Case cases[] = {
        {"flawless", {}, 157, 7199, -1},
        {"late", {.reactionFrames = 12}, 157, 7186, -1},
        {"clumsy 1", AutopilotSkill::clumsy(), 16, 700, 717},
        {"clumsy 2", onSeed(AutopilotSkill::clumsy(), 2), 6, 235, 249},
        {"human 1", human, 102, 4659, 4710},
        {"human 2", onSeed(human, 2), 21, 932, 950},
        {"human 3", onSeed(human, 3), 6, 251, 251},
        {"quick", {.reactionFrames = 4, .timingSpread = 1, .seed = 5}, 165, 7169, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        pilot = Autopilot::create(c.skill);
        pilot->attach();
        int lastTapFrame = -1, deathFrame = -1, taps = 0;
        for (int frame = 0; frame < 60 * 120; ++frame) {
            step();
            if (pilot->getTapCount() != taps) {
                taps = pilot->getTapCount();
                lastTapFrame = frame;
            }
            if (dead()) {
                deathFrame = frame;
                break;
            }
        }
        EXPECT_TRUE(taps == c.taps && lastTapFrame == c.lastTapFrame && deathFrame == c.deathFrame)
            << "plays as {" << taps << ", " << lastTapFrame << ", " << deathFrame << "}";
    }
}
