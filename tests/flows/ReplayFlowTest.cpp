#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "AppFixture.h"
#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Screens/ClearLayer.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/RandomHelper.h"
#include "engine/platform/sdl/FixedStepLoop.h"
#include "engine/storage/StoreWriter.h"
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
        engine::StoreWriter::getInstance()->drain();  // the death's files are written off the game thread
        Replay saved;
        std::string error;
        EXPECT_TRUE(Replay::load((dataDir / Replay::kLastFile).string(), saved, error)) << error;
        RandomHelper::setSeedSource([] { return 0xbadbadull; });  // a replay must not need it
        return saved;
    }
    // Every file of the data folder but the host's call log, which records calls, not state.
    std::map<std::string, std::string> storedFiles() {
        SettingsStore::getInstance()->flush();
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
            if (entry.path().filename() == DesktopHost::kCallsFile) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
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
        engine::StoreWriter::getInstance()->drain();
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

// A run recorded once and kept: the game must still play it to the same end. When this fails
// after a change of the run's arithmetic on purpose, raise RunRules::kRevision (so that replays
// of the old rules are refused, not played to a wrong end) and record a new pinned run.
TEST_F(ReplayFlow, APinnedRunEndsWhereItAlwaysHas) {
    Replay pinned;
    std::string error;
    ASSERT_TRUE(Replay::load(TEST_FIXTURES "/replay_pinned.txt", pinned, error)) << error;
    ASSERT_EQ(pinned.whyNotPlayable(), "") << "the course, level table or rules changed";
    EXPECT_EQ(pinned.seed, 0x2e262799117c8ebfull);
    EXPECT_EQ(pinned.taps.size(), 198u);
    auto run = watch(pinned);
    ASSERT_TRUE(stepUntil([&] { return run->getIsFinished(); }, 60 * 300));
    EXPECT_EQ(run->getDistance(), 289);
    EXPECT_EQ(run->getDeathStep(), 8692);
}

// Watching a run plays it to its result screen and changes nothing: even a run longer than the
// best (the autopilot's run is nobody's best; a played run would mark a new record) gets no badge or burst, no count,
// no analytics, no ad or review prompt, no score report, and no file of the store changes.
TEST_F(ReplayFlow, AWatchedRunLeavesTheStoreByteForByteAsItWas) {
    const Replay recorded = recordRun();
    ASSERT_TRUE(stepUntil([&] { return !running<GameScene>(); }, 60 * 5));
    step(120);
    const auto before = storedFiles();
    ASSERT_TRUE(before.count(Replay::kLastFile));
    const size_t callsBefore = hostCalls().size();
    const int playCount = PrivateUserDefault::getPlayCount();

    auto run = watch(recorded);
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
    EXPECT_NE(running<GameScene>()->getChildByTag(GameScene::kTagReplayMark), nullptr) << "REPLAY while watching";
    ASSERT_TRUE(stepUntil([&] { return run->getIsFinished(); }, 60 * 300));
    EXPECT_TRUE(run->getIsAsRecorded()) << run->summary();
    step(60 * 3);  // past the review prompt's second and the fade
    auto* result = dynamic_cast<ClearLayer*>(Director::getInstance()->getRunningScene()->getChildByTag(1));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->getIsWatched());
    EXPECT_NE(result->getChildByTag(ClearLayer::kTagReplayMark), nullptr);
    EXPECT_FALSE(result->getChildByTag(ClearLayer::kTagNewRecord)->isVisible()) << "no NEW RECORD! for a watched run";
    EXPECT_EQ(result->getChildByTag(ClearLayer::kTagParticle), nullptr) << "no burst";
    // Leaving it by the title button asks for no ad either.
    result->titleTouched(nullptr);
    step(60);

    const auto calls = hostCalls();
    std::vector<std::string> after;
    for (size_t i = callsBefore; i < calls.size(); ++i) after.push_back(calls[i]["method"]);
    for (const char* method : {"rankingReportScore", "reportFlurryWithGameCount", "showOptionalAd", "showReviewPopup",
                               "showPopAdReviewRequestWithTag", "showPopAdInterstitialWithTag", "showWallAd"})
        EXPECT_EQ(std::count(after.begin(), after.end(), method), 0) << method;
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), playCount);
    EXPECT_EQ(storedFiles(), before);
}

// The pause screen's title button leaves the run; the world runs on under the fade and the ring
// may die there, which is no run of the player's: no replay, no score, no count.
TEST_F(ReplayFlow, ARunLeftFromThePauseScreenIsNotRecorded) {
    RandomHelper::setSeedSource([] { return 0x5eed0f2026ull; });
    // Untouched after its opening jump the ring falls to the wire: find the step it dies in.
    auto startRun = [&] {
        auto scene = GameScene::createWithGameMode(GameMode::Normal);
        Director::getInstance()->replaceScene(scene.get());
        step(2);
        scene->gameStart();
        scene->gameStart();
        return scene;
    };
    long deathStep = 0;
    {
        auto scene = startRun();
        ASSERT_TRUE(stepUntil([&] { return scene->getGameLayer()->getRecord().deathStep >= 0; }, 60 * 30));
        deathStep = scene->getGameLayer()->getRecord().deathStep;
        ASSERT_GT(deathStep, 20);
    }
    restart();
    RandomHelper::setSeedSource([] { return 0x5eed0f2026ull; });
    std::filesystem::remove(dataDir / Replay::kLastFile);
    std::filesystem::remove(dataDir / Replay::kBestFile);
    const auto before = storedFiles();
    auto scene = startRun();
    ASSERT_TRUE(stepUntil([&] { return scene->getGameLayer()->getRunStep() >= deathStep - 10; }, 60 * 30));
    scene->pauseGame(false);
    step(5);
    scene->titleTouched();
    ASSERT_TRUE(stepUntil([&] { return scene->getGameLayer()->getRecord().deathStep >= 0; }, 60))
        << "the ring dies under the fade";
    step(120);
    EXPECT_EQ(storedFiles(), before) << "no replay written, no score, no count";
    EXPECT_TRUE(callsTo("rankingReportScore").empty());
}
