#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "AppFixture.h"
#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Screens/ClearLayer.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/RandomHelper.h"

using namespace engine;

// The autopilot plays the whole app on the shipped course from the title screen on, only by
// tapping, as --autoplay does.
class AutopilotFlow : public AppFixture {
protected:
    void SetUp() override {
        // The game's draws, fixed so that the run is the same every time.
        RandomHelper::setSource([this] { return static_cast<uint32_t>(draws()); });
        AppFixture::SetUp();
    }
    void TearDown() override {
        Autopilot::uninstall();
        AppFixture::TearDown();
        RandomHelper::setSource({});
    }
    std::mt19937 draws{20261222};
};

TEST_F(AutopilotFlow, PlaysFromTheTitlePastTheLastLevelRowThroughPulsesAndBlinks) {
    Autopilot* pilot = Autopilot::install();
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() && running<GameScene>()->getIsGameStart(); }, 60 * 10))
        << "it presses start and makes the two start taps";
    GameScene* game = running<GameScene>();
    GameLayer* layer = game->getGameLayer();
    LineObject* wire = layer->getLine();

    bool pulsed = false, blinked = false, hidden = false;
    size_t longestWire = 0, mostBars = 0;
    const int lastRow = Level::getLevelCount() - 1;
    ASSERT_GE(lastRow, 1);
    // A little past the last row's distance, or the end of the run.
    const float goal = 1000;
    ASSERT_TRUE(stepUntil(
        [&] {
            pulsed |= wire->getIsScaling();
            blinked |= wire->getIsBlinking();
            hidden |= !wire->isVisible();
            longestWire = std::max(longestWire, wire->getLocalPoints().size());
            mostBars = std::max(mostBars, wire->getCenterSprites().size());
            return game->getIsGameOver() || layer->getDistance() >= goal;
        },
        60 * 600));
    EXPECT_FALSE(game->getIsGameOver()) << "died at " << layer->getDistance() << " m";
    EXPECT_GE(layer->getDistance(), goal);
    EXPECT_EQ(Level::getCurrentLevelIndex(), lastRow) << "past every row of the level table";
    EXPECT_TRUE(pulsed);
    EXPECT_TRUE(blinked);
    EXPECT_TRUE(hidden) << "it kept going while a blink hid the wire";
    // The wire holds what is on screen and the piece or two arriving; one that kept what has
    // scrolled by would hold thousands of points by now.
    size_t biggestPiece = layer->getStartLine()->getPoints().size();
    for (int group = 1; group <= 3; ++group)
        for (const auto& piece : layer->getLevelLines(group))
            biggestPiece = std::max(biggestPiece, piece->getPoints().size());
    EXPECT_LT(longestWire, 3 * biggestPiece) << "points behind the ring are trimmed";
    EXPECT_LT(mostBars, 3 * biggestPiece) << "bars are pooled, not made anew";
    EXPECT_EQ(pilot->getRunCount(), 1);
    EXPECT_GT(pilot->getTapCount(), 400);
}

TEST_F(AutopilotFlow, AfterADeathItRetriesFromTheResultScreen) {
    // A player who plays by the width as drawn and taps late or early by 70 ms soon dies.
    AutopilotSkill clumsy;
    clumsy.reactionFrames = 12;
    clumsy.timingSpread = 4;
    clumsy.swellFactor = 1;
    clumsy.playAgain = true;
    Autopilot* pilot = Autopilot::install(clumsy);
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() && running<GameScene>()->getIsGameOver(); }, 60 * 120));
    ASSERT_TRUE(stepUntil(
        [&] {
            Scene* s = Director::getInstance()->getRunningScene();
            return s && dynamic_cast<ClearLayer*>(s->getChildByTag(1));
        },
        60 * 10));
    // Its distance is neither the player's best nor sent to the leaderboard.
    EXPECT_GT(pilot->getTapCount(), 0);
    EXPECT_EQ(PrivateUserDefault::getNormalBestScore(1), 0);
    EXPECT_TRUE(callsTo("rankingReportScore").empty());
    // Retry: a new run in a new game scene.
    ASSERT_TRUE(stepUntil([&] { return pilot->getRunCount() == 2; }, 60 * 20));
    EXPECT_TRUE(running<GameScene>()->getIsGameStart());
}
