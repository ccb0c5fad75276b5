/*
 * Resizes the frame under a running app and compares the live screen with one newly built at the
 * same size. Each test plays its way to a screen through the fixture, calls turn, and only then
 * creates the fresh copy, which takes the size in force at that moment. placesOf turns both into
 * sorted lists of tag paths and positions, so that plain equality decides; expectInside checks
 * separately that the parts a player needs are within the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Screens/ClearLayer.h"
#include "Screens/HelpLayer.h"
#include "Screens/PauseLayer.h"
#include "Screens/TitleLayer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"

using namespace engine;

// A page's frame changing under the running app (a phone turned, a browser window resized):
// each screen then looks as it would have had it opened at the new size; a run keeps its world.
class RelayoutFlow : public AppFixture {
protected:
    // A tall phone (1170x2532: 320x692 points), turned so that the page gets a 2:3 column.
    static constexpr Size kTall{1170, 2532}, kTurned{780, 1170};
    // The fixture has to be set up before the app can be launched; each test then starts on the
    // title of the tall phone.
    void SetUp() override {
        AppFixture::SetUp();
        launch(kTall.width, kTall.height);
    }
    // The tests look at the screen right after this, without a step between, so the new layout has
    // to be in place when setFrameSize returns.
    static void turn(Size frame) { Director::getInstance()->setFrameSize(frame); }

    // Where every tagged node under `root` stands on screen (what pulses keeps its place, not
    // its size), by its path of tags.
    static std::vector<std::string> placesOf(Node* root) {
        std::vector<std::string> out;
        collect(root, "", out);
        // Sorted, so that the order in which children were added makes no difference to the
        // comparison.
        std::sort(out.begin(), out.end());
        return out;
    }
    static void collect(Node* n, const std::string& path, std::vector<std::string>& out) {
        for (auto& child : n->getChildren()) {
            // A node without a tag has no name to match by in the other screen; it is skipped
            // along with all that is under it.
            if (child->getTag() == Node::kInvalidTag) continue;
            const std::string here = path + "/" + std::to_string(child->getTag());
            // A position is given in the space of the parent, so `n` converts it, not the child. A
            // child's own scale thus does not change its entry.
            Vec2 at = n->convertToWorldSpace(child->getPosition());
            char text[128];
            // An entry reads like "/3/12 160.00,346.25". Two decimals hide tiny float differences
            // between a moved layout and a new one.
            std::snprintf(text, sizeof text, "%s %.2f,%.2f", here.c_str(), at.x, at.y);
            out.push_back(text);
            collect(child.get(), here, out);
        }
    }
    // A node, or each item of a menu, wholly in the window.
    static void expectInside(Node* n, Size win, const char* what) {
        // Ends this call only; the test that called goes on with its next check.
        ASSERT_NE(n, nullptr) << what;
        // Buttons are placed by the menu's items, not by the menu's own box, so the items are
        // checked one by one.
        if (dynamic_cast<Menu*>(n)) {
            for (auto& item : n->getChildren()) expectInside(item.get(), win, what);
            return;
        }
        // The box is in the parent's space, so the node must have a parent. Its two opposite
        // corners are converted to window points and may stick out by 0.01 for rounding.
        Rect box = n->getBoundingBox();
        Vec2 a = n->getParent()->convertToWorldSpace(box.origin);
        Vec2 b = n->getParent()->convertToWorldSpace({box.getMaxX(), box.getMaxY()});
        EXPECT_TRUE(a.x >= -0.01f && a.y >= -0.01f && b.x <= win.width + 0.01f && b.y <= win.height + 0.01f)
            << what << " at " << a.x << "," << a.y << " to " << b.x << "," << b.y << " in " << win.width << "x"
            << win.height;
    }
};

TEST_F(RelayoutFlow, TheTitleAndItsHelpLookAsIfOpenedAtTheNewSize) {
    auto* title = running<TitleLayer>();
    ASSERT_NE(title, nullptr);
    step(70);  // past the badges of the transition's end
    tapNode(item(title, TitleLayer::kTagUpperMenu, TitleLayer::kTagHelp));
    ASSERT_NE(title->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
    const auto tall = placesOf(title);

    // Turned and then back, so that each direction is compared with a fresh title.
    for (Size frame : {kTurned, kTall}) {
        turn(frame);
        Size win = Director::getInstance()->getWinSize();
        EXPECT_FLOAT_EQ(title->getContentSize().height, win.height);
        auto fresh = TitleLayer::create();
        // The Director does not run this title, so the test makes the calls that the shown one has
        // already had. The help is added under the same tag as in the live title, or the paths
        // would differ; onExit below pairs with onEnter.
        fresh->onEnter();
        fresh->onEnterTransitionDidFinish();
        fresh->addChild(HelpLayer::create(), TitleLayer::kTagHelpLayer, TitleLayer::kTagHelpLayer);
        EXPECT_EQ(placesOf(title), placesOf(fresh.get())) << "at " << win.width << "x" << win.height;
        fresh->onExit();
        expectInside(title->getBestLabel(), win, "the best distance");
        expectInside(title->getChildByTag(TitleLayer::kTagUpperMenu), win, "the icon row");
    }
    // Compared with the first snapshot, this shows that nothing drifts over a turn and its way
    // back.
    EXPECT_EQ(placesOf(title), tall) << "turned back, as it was";
}

TEST_F(RelayoutFlow, ARunKeepsItsWorldWhileItsBarAndPauseScreenFollowTheWindow) {
    tapNode(item(running<TitleLayer>(), TitleLayer::kTagMainMenu, TitleLayer::kTagStart));
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
    GameScene* game = running<GameScene>();
    tapCentre();
    tapCentre();
    ASSERT_TRUE(game->getIsGameStart());
    // Lets the ring move on first, so that a world reset by the turn would show as a changed place
    // or distance.
    step(20);
    GameLayer* world = game->getGameLayer();
    const Vec2 ring = world->getChildByTag(GameLayer::kTagPlayer)->getPosition();
    const float distance = world->getDistance();

    turn(kTurned);
    const Size win = Director::getInstance()->getWinSize();
    // No step has run since the values were taken, so they can be compared exactly.
    EXPECT_EQ(world->getChildByTag(GameLayer::kTagPlayer)->getPosition(), ring) << "the world is not moved";
    EXPECT_EQ(world->getDistance(), distance);
    expectInside(world, win, "the world, shown whole");
    for (int tag : {GameScene::kTagScoreFrame, GameScene::kTagScoreLabel, GameScene::kTagPauseMenu})
        expectInside(game->getChildByTag(tag), win, ("bar node " + std::to_string(tag)).c_str());
    // The bar where a run opened at this size has it.
    auto fresh = GameScene::sceneWithGameMode(GameMode::Normal);
    for (int tag : {GameScene::kTagScoreFrame, GameScene::kTagScoreLabel, GameScene::kTagPauseMenu})
        EXPECT_EQ(game->getChildByTag(tag)->getPosition(), fresh->getChildByTag(tag)->getPosition()) << tag;

    // The pause screen opened before the turn back follows it too.
    game->pauseGame(false);
    auto* pause = dynamic_cast<PauseLayer*>(game->getChildByTag(GameScene::kTagPause));
    ASSERT_NE(pause, nullptr);
    turn(kTall);
    // The pause screen was laid out for the turned page; what it shows now has to come from the
    // turn back.
    const auto turnedBack = placesOf(pause);
    auto freshPause = PauseLayer::create(nullptr, false);
    EXPECT_EQ(turnedBack, placesOf(freshPause.get()));
    EXPECT_EQ(world->getScale(), 1.0f) << "as tall as the run's own window again";
}

TEST_F(RelayoutFlow, TheResultScreenLooksAsIfOpenedAtTheNewSizeAndKeepsItsRecord) {
    tapNode(item(running<TitleLayer>(), TitleLayer::kTagMainMenu, TitleLayer::kTagStart));
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
    tapCentre();
    tapCentre();
    // The result screen is the child with tag 1 of the running scene. While another scene runs, or
    // none, this gives null, so it can be polled.
    auto result = [] {
        Scene* s = Director::getInstance()->getRunningScene();
        return s ? dynamic_cast<ClearLayer*>(s->getChildByTag(1)) : nullptr;
    };
    // With no more taps the ring falls and the run ends by itself; 60 * 30 steps give it 30
    // seconds.
    ASSERT_TRUE(stepUntil([&] { return result() != nullptr; }, 60 * 30));
    ClearLayer* shown = result();
    // Whether the run was a record cannot be told from the score handed to the fresh screen, so it
    // is read here and set on the copy by hand.
    const bool record = shown->getChildByTag(ClearLayer::kTagNewRecord)->isVisible();

    turn(kTurned);
    auto fresh = ClearLayer::createWithResult(GameMode::Normal, shown->getScorePoint());
    fresh->getChildByTag(ClearLayer::kTagNewRecord)->setVisible(record);
    // Taken after the badge is set, and before the burst's entries are dropped from the live list,
    // as the fresh screen has none.
    std::vector<std::string> now = placesOf(shown), want = placesOf(fresh.get());
    // The burst of a record is the shown screen's own.
    std::erase_if(now,
                  [](const std::string& s) { return s.rfind("/" + std::to_string(ClearLayer::kTagParticle), 0) == 0; });
    EXPECT_EQ(now, want);
    EXPECT_EQ(shown->getChildByTag(ClearLayer::kTagNewRecord)->isVisible(), record);
    expectInside(shown->getChildByTag(ClearLayer::kTagMenu), Director::getInstance()->getWinSize(), "the buttons");
}
