/*
 * Tests the pause screen by tapping it as a player would and then reading the host-call record,
 * the recorded delegate calls and the node tree. The main fixture builds a small scene with a
 * touch listener and a menu button, then lays the pause layer over both, so the two counters show
 * where a tap ended up. The delegate notes the length of the host record at each call, which lets
 * a test place that call among the host calls. Tests that need no scene underneath use the shared
 * screens fixture directly.
 */
#include "Screens/MenuItemSpriteFrame.h"
#include "Screens/PauseLayer.h"
#include "ScreensTestSupport.h"
#include "Utils/VisibleRect.h"

using engine::RefPtr;
using engine::TouchPhase;

namespace {
// Records each choice with how many host calls had been made by then, so that the order of
// the host calls and the delegate call can be checked.
struct RecordingDelegate : PauseDelegate {
    // The callable runs inside each delegate method, so a 1 stored beside an entry means exactly
    // one host call had been written before it.
    explicit RecordingDelegate(std::function<size_t()> hostCount) : hostCount(std::move(hostCount)) {}
    void restartTouched() override { calls.push_back({"restart", hostCount()}); }
    void titleTouched() override { calls.push_back({"title", hostCount()}); }
    void moreAppsTouched() override { calls.push_back({"moreApps", hostCount()}); }
    void playTouched() override { calls.push_back({"play", hostCount()}); }
    std::function<size_t()> hostCount;
    std::vector<std::pair<std::string, size_t>> calls;
};

// A stand-in for the run below the pause screen: a touch listener over the window and a button.
class PauseLayerTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        scene = engine::Scene::create();
        world = engine::Layer::create();
        auto listener = engine::EventListenerTouchOneByOne::create();
        // Returning true claims the touch. The count goes up on touch-down, so a tap that
        // something above swallows leaves it unchanged.
        listener->onTouchBegan = [this](engine::Touch*) {
            ++worldTouches;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, world);
        scene->addChild(world, 1);
        // The frame comes from a sheet loaded in ScreensFixture::SetUp, so the button can be built
        // before the pause layer brings in its own sheet.
        auto button = MenuItemSpriteFrame::create("main_frame_pause.png", "main_frame_pause.png",
                                                  [this](engine::Ref*) { ++buttonPresses; });
        auto menu = engine::Menu::create(button.get());
        menu->setPosition(30, 450);
        scene->addChild(menu, 8);
        runScene(scene);
        step();
        pause = PauseLayer::create(&delegate, false);
        ASSERT_TRUE(pause);
        // 303 is both z-order and tag: it puts the layer above the world at 1 and the menu at 8,
        // and tests find it again with getChildByTag(303).
        scene->addChild(pause, 303, 303);
        step();
    }
    // Goes through the menu's tag to the item's tag and yields null if the menu is absent.
    engine::Node* button(int menuTag, int itemTag) {
        engine::Node* menu = pause->getChildByTag(menuTag);
        return menu ? menu->getChildByTag(itemTag) : nullptr;
    }

    // The lambda reads the record only when called, so it can be built before SetUp has created
    // the folder it reads from.
    RecordingDelegate delegate{[this] { return hostCalls().size(); }};
    RefPtr<engine::Scene> scene;
    RefPtr<engine::Layer> world;
    // This reference keeps the layer and its buttons alive after they leave the scene, so tests
    // can still ask for getParent() or isEnabled() once the screen has closed.
    RefPtr<PauseLayer> pause;
    int worldTouches = 0, buttonPresses = 0;
};

TEST_F(PauseLayerTest, SwallowsEveryTouchOutsideItsButtonsUntilBackToGameClosesIt) {
    tap({160, 20});
    tap({30, 450});  // where the game's own button is
    tap({300, 470});
    EXPECT_EQ(worldTouches, 0);
    EXPECT_EQ(buttonPresses, 0);

    tapNode(button(PauseLayer::kTagUpperMenu, PauseLayer::kTagBackGame));
    EXPECT_EQ(pause->getParent(), nullptr);
    step();
    tap({160, 20});
    tap({30, 450});
    // Two taps give one count each: the first reaches the world, while the second is taken by the
    // button and never gets to the listener, so worldTouches stays at 1.
    EXPECT_EQ(worldTouches, 1);
    EXPECT_EQ(buttonPresses, 1);
}

TEST_F(PauseLayerTest, BackToGameReportsTheGameSceneThenTellsTheDelegateThenCloses) {
    // The run is frozen under the pause screen; its buttons still work.
    engine::Director::getInstance()->pause();
    tapNode(button(PauseLayer::kTagUpperMenu, PauseLayer::kTagBackGame));
    auto calls = hostCalls();
    // Exactly one call: going back to the game asks for no ad, unlike going back to the title.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onSceneEnter");
    EXPECT_EQ(calls[0].args[0], 0);
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].first, "restart");
    EXPECT_EQ(delegate.calls[0].second, 1u) << "the delegate hears after onSceneEnter(0)";
    EXPECT_EQ(pause->getParent(), nullptr);
    EXPECT_EQ(scene->getChildByTag(303), nullptr);
}

TEST_F(PauseLayerTest, BackToTitleDisablesItselfReportsTellsAsksForTheAdAndCloses) {
    auto* item = static_cast<engine::MenuItem*>(button(PauseLayer::kTagUpperMenu, PauseLayer::kTagBackTitle));
    tapNode(item);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(hostMethods(), (std::vector<std::string>{"onSceneEnter", "showOptionalAdRank"}));
    EXPECT_EQ(sceneCodes(), std::vector<int>{1});
    ASSERT_EQ(delegate.calls.size(), 1u);
    // A count of 1 here means onSceneEnter was already recorded and showOptionalAdRank was not,
    // which fixes the order as report, delegate, ad.
    EXPECT_EQ(delegate.calls[0], (std::pair<std::string, size_t>{"title", 1u}));
    EXPECT_EQ(pause->getParent(), nullptr);
}

TEST_F(PauseLayerTest, MoreAppsOnlyTellsTheDelegateAndTheScreenStays) {
    engine::Node* item = button(PauseLayer::kTagLowerMenu, PauseLayer::kTagMoreApps);
    tapNode(item);
    // The second tap comes ten frames later and must be reported too, so this button may not
    // disable itself as the title button does.
    step(10);
    tapNode(item);
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].first, "moreApps");
    EXPECT_EQ(delegate.calls[1].first, "moreApps");
    EXPECT_TRUE(hostCalls().empty());
    EXPECT_EQ(pause->getParent(), scene.get());
}

TEST_F(ScreensFixture, PauseLayerWithoutADelegateStillClosesFromBothBackButtons) {
    // Closing removes the layer, so each button gets its own scene and layer.
    for (int tag : {PauseLayer::kTagBackGame, PauseLayer::kTagBackTitle}) {
        SCOPED_TRACE(tag);
        auto scene = engine::Scene::create();
        auto pause = PauseLayer::create(nullptr, false);
        ASSERT_TRUE(pause);
        EXPECT_EQ(pause->getDelegate(), nullptr);
        scene->addChild(pause, 303, 303);
        engine::Director::getInstance()->replaceScene(scene);
        step();
        tapNode(pause->getMenu()->getChildByTag(tag));
        EXPECT_EQ(scene->getChildByTag(303), nullptr);
    }
}

TEST_F(PauseLayerTest, IsLaidOutAsADimLayerAnInvisibleAnchorAndTwoRowsOfGreyButtons) {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    auto* dim = dynamic_cast<engine::LayerColor*>(pause->getChildByTag(PauseLayer::kTagDim));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getLocalZOrder(), 1);
    EXPECT_EQ(dim->getColor(), engine::Color3B::black());
    EXPECT_EQ(dim->getOpacity(), 128);
    EXPECT_EQ(dim->getBoundingBox(), engine::Rect(0, 0, win.width, win.height));

    engine::Node* anchor = pause->getChildByTag(PauseLayer::kTagAnchor);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->getOpacity(), 0);
    // The anchor stands at 30 percent of the window height; in a window 480 high that is y = 144.
    // The upper menu shares this point.
    const engine::Vec2 at(VisibleRect::center().x, win.height * 0.3f);
    EXPECT_EQ(anchor->getPosition(), at);

    engine::Menu* upper = pause->getMenu();
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->getLocalZOrder(), 6);
    EXPECT_EQ(upper->getPosition(), at);
    auto* backGame = static_cast<MenuItemSpriteFrame*>(upper->getChildByTag(PauseLayer::kTagBackGame));
    auto* backTitle = static_cast<MenuItemSpriteFrame*>(upper->getChildByTag(PauseLayer::kTagBackTitle));
    ASSERT_TRUE(backGame && backTitle);
    // A row centred on the anchor, 15 apart.
    engine::Rect a = backGame->getBoundingBox(), b = backTitle->getBoundingBox();
    EXPECT_NEAR(b.getMinX() - a.getMaxX(), 15, 1e-3);
    // Item boxes are in the menu's coordinates, where x = 0 is the menu's own position, so a row
    // centred on the anchor has its middle at 0.
    EXPECT_NEAR((a.getMinX() + b.getMaxX()) / 2, 0, 1e-3);

    engine::Node* lower = pause->getChildByTag(PauseLayer::kTagLowerMenu);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->getLocalZOrder(), 7);
    auto* more = static_cast<MenuItemSpriteFrame*>(lower->getChildByTag(PauseLayer::kTagMoreApps));
    ASSERT_NE(more, nullptr);
    EXPECT_FLOAT_EQ(lower->getPositionX(), at.x);
    // The lower row sits one button height plus 10 below the upper one: with a button 40 high, it
    // is 50 lower.
    EXPECT_FLOAT_EQ(lower->getPositionY(), at.y - more->getBoundingBox().size.height - 10);
    for (auto* item : {backGame, backTitle, more}) EXPECT_EQ(item->getSelectedColor(), engine::Color3B::gray());
}

TEST_F(ScreensFixture, PauseLayerSheetLivesAsLongAsTheLayer) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    {
        // The end of this block drops the test's only reference, which must destroy the layer and
        // take the sheet's frames out of the cache.
        auto pause = PauseLayer::create(nullptr, false);
        EXPECT_NE(frames->getSpriteFrameByName("main_btn_backgame.png"), nullptr);
    }
    EXPECT_EQ(frames->getSpriteFrameByName("main_btn_backgame.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("main_pause.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("main_frame_pause.png"), nullptr) << "other sheets stay";
}
}  // namespace
