#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "AppFixture.h"
#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Screens/ClearLayer.h"
#include "Utils/RandomHelper.h"
#include "engine/platform/sdl/FixedStepLoop.h"
#include "support/FakeDisplay.h"

using namespace engine;

// Runs recorded as replays and played back through the whole app, headless.
class ReplayFlow : public AppFixture {
protected:
    void TearDown() override {
        Autopilot::uninstall();
        AppFixture::TearDown();
        RandomHelper::setSeedSource({});
    }
    // A run of a player who taps late or early by up to 70 ms, from the title screen to its
    // death, on a fixed seed; what the game wrote as the last run.
    Replay recordRun() {
        RandomHelper::setSeedSource([] { return 0x5eed0f2026ull; });
        AutopilotSkill clumsy;
        clumsy.reactionFrames = 12;
        clumsy.timingSpread = 3;
        clumsy.swellFactor = 1;
        clumsy.seed = 4;
        clumsy.playAgain = true;  // it presses start on the title screen
        Autopilot::install(clumsy);
        EXPECT_TRUE(stepUntil([&] { return running<GameScene>() && running<GameScene>()->getIsGameOver(); }, 60 * 300));
        Autopilot::uninstall();
        Replay saved;
        std::string error;
        EXPECT_TRUE(Replay::load((dataDir / Replay::kLastFile).string(), saved, error)) << error;
        RandomHelper::setSeedSource([] { return 0xbadbadull; });  // a replay must not need it
        return saved;
    }
    // Watches the replay in the app as it stands.
    RefPtr<ReplayRun> watch(const Replay& r) {
        auto run = ReplayRun::create(r);
        run->start();
        return run;
    }
};

TEST_F(ReplayFlow, AnAutopilotRunPlaysBackToTheSameDistanceAndDeathStep) {
    const Replay recorded = recordRun();
    GameLayer* layer = running<GameScene>()->getGameLayer();
    EXPECT_EQ(recorded.seed, 0x5eed0f2026ull);
    EXPECT_EQ(recorded.taps, layer->getRecord().taps);
    EXPECT_EQ(recorded.deathStep + 1, layer->getRunStep()) << "the last step run";
    EXPECT_EQ(recorded.distance, running<GameScene>()->getScore());
    EXPECT_GT(recorded.distance, 20) << "a run long enough to reach pieces of every kind";
    EXPECT_GT(recorded.taps.size(), 20u);
    ASSERT_TRUE(stepUntil([&] { return !running<GameScene>(); }, 60 * 5));
    // The autopilot's run is nobody's best: not in the table, not the best replay, not sent.
    EXPECT_EQ(GameScene::getBestPoint(GameMode::Normal, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(dataDir / Replay::kBestFile));
    EXPECT_TRUE(callsTo("rankingReportScore").empty());

    auto lastRunText = [&] {
        std::string text;
        FileUtils::getInstance()->readFile((dataDir / Replay::kLastFile).string(), text);
        return text;
    };
    const std::string lastRun = lastRunText();
    auto run = watch(recorded);
    ASSERT_TRUE(stepUntil([&] { return run->getIsFinished(); }, 60 * 300));
    EXPECT_EQ(run->getDistance(), recorded.distance);
    EXPECT_EQ(run->getDeathStep(), recorded.deathStep);
    EXPECT_TRUE(run->getIsAsRecorded()) << run->summary();
    EXPECT_NE(run->summary().find("as recorded"), std::string::npos);
    Scene* result = Director::getInstance()->getRunningScene();
    ASSERT_NE(dynamic_cast<ClearLayer*>(result->getChildByTag(1)), nullptr) << "it ends on the result screen";
    // Watching is not playing: no score, no new last run.
    EXPECT_EQ(GameScene::getBestPoint(GameMode::Normal, 1), 0);
    EXPECT_TRUE(callsTo("rankingReportScore").empty());

    // A replay whose taps are not the run's own plays a different run, and says so.
    Replay altered = recorded;
    altered.taps.erase(altered.taps.begin() + static_cast<long>(altered.taps.size() / 2), altered.taps.end());
    auto other = watch(altered);
    ASSERT_TRUE(stepUntil([&] { return other->getIsFinished(); }, 60 * 300));
    EXPECT_FALSE(other->getIsAsRecorded());
    EXPECT_LT(other->getDeathStep(), recorded.deathStep);
    EXPECT_NE(other->summary().find("plays it differently"), std::string::npos) << other->summary();
    EXPECT_EQ(lastRunText(), lastRun) << "a watched run is not written as the last run";
}

TEST_F(ReplayFlow, EveryDisplayRateGivesTheSameRunStepForStep) {
    const Replay recorded = recordRun();
    struct Rate {
        double hz, jitter;
    };
    const Rate rates[] = {{30, 0},   {30, 0.3}, {60, 0},    {60, 0.3}, {75, 0},    {75, 0.3}, {90, 0},
                          {90, 0.3}, {120, 0},  {120, 0.3}, {144, 0},  {144, 0.3}, {240, 0},  {240, 0.3}};
    for (const Rate& rate : rates) {
        SCOPED_TRACE(testing::Message() << rate.hz << " Hz, jitter " << rate.jitter);
        restart();
        Director* director = Director::getInstance();
        auto run = watch(recorded);
        FixedStepClock clock(fake_display::kTicksPerSecond);
        uint64_t last = 0;
        const unsigned long stepsBefore = director->getStepCount();
        unsigned long stepsInTenSeconds = 0;
        for (uint64_t now : fake_display::frames(rate.hz, 300, rate.jitter)) {
            runFixedSteps(*director, clock, now - last);
            last = now;
            if (now <= 10 * fake_display::kTicksPerSecond) stepsInTenSeconds = director->getStepCount() - stepsBefore;
            if (run->getIsFinished()) break;
        }
        ASSERT_TRUE(run->getIsFinished());
        EXPECT_NEAR(static_cast<double>(stepsInTenSeconds), 600, 1);
        EXPECT_EQ(director->getDeltaTime(), 1.0f / 60) << "every step sees dt = 1/60 s";
        EXPECT_EQ(run->getDistance(), recorded.distance);
        EXPECT_EQ(run->getDeathStep(), recorded.deathStep);
    }
}
