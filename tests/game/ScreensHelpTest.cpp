/*
 * Exercises the help screen on a running scene: the taps that close it, the codes it reports, its
 * two fades, its layout on three window shapes and the text that names the keys. open() adds it
 * with tag 28, and the tests then tap and step in sixtieths of a second. Closing is seen in two
 * ways: the layer leaves its parent, and the list of scene codes, where opening put a 3, gains a
 * 1.
 */
#include "Screens/HelpLayer.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "ScreensTestSupport.h"
#include "Utils/VisibleRect.h"
#include "engine/render/SdlTarget.h"

#include <SDL_image.h>

using engine::RefPtr;

namespace {
class HelpLayerTest : public ScreensFixture {
protected:
    // A help screen on a running scene, as the title adds it.
    void open() {
        scene = engine::Scene::create();
        runScene(scene);
        step();
        help = HelpLayer::create();
        ASSERT_TRUE(help);
        scene->addChild(help, 28, 28);
        step();
    }
    // The first child of the back menu, or null if the menu is absent or empty, so that a test can
    // assert on it before use.
    engine::Node* background() const {
        engine::Node* menu = help->getChildByTag(HelpLayer::kTagBackMenu);
        return menu && !menu->getChildren().empty() ? menu->getChildren()[0].get() : nullptr;
    }
    RefPtr<engine::Scene> scene;
    // Holds a reference of its own, so the layer can still be questioned and called after it has
    // left the scene.
    RefPtr<HelpLayer> help;
};

TEST_F(HelpLayerTest, OpensOnceAndClosesOnceAboutAFifthOfASecondAfterTheTapHoweverFastTheTaps) {
    open();
    EXPECT_EQ(sceneCodes(), std::vector<int>{3});
    tap({160, 240});
    step(11);  // 0.18 s: still fading
    EXPECT_EQ(sceneCodes(), std::vector<int>{3});
    EXPECT_EQ(scene->getChildByTag(28), help.get());
    // Two more taps during the fade: neither may start a second closing or report a second 1.
    tap({20, 20});
    tap({300, 460});
    // Fourteen steps since the first tap, about 0.23 s, which is past the page's 0.2 s fade.
    step(3);
    EXPECT_EQ(sceneCodes(), (std::vector<int>{3, 1}));
    EXPECT_EQ(scene->getChildByTag(28), nullptr);
    tap({160, 240});
    step(30);
    EXPECT_EQ(sceneCodes(), (std::vector<int>{3, 1}));
    // A late direct call does not report the title again either.
    help->removeHelp();
    EXPECT_EQ(sceneCodes(), (std::vector<int>{3, 1}));
}

TEST_F(HelpLayerTest, BothPartsFadeAndThePageFadeEndsIt) {
    open();
    tap({160, 240});
    // About 0.12 s in. A steady fade from full would leave the page near 42 per cent and the
    // background near 61.
    step(7);
    engine::Node* menu = help->getChildByTag(HelpLayer::kTagBackMenu);
    engine::Node* page = help->getChildByTag(HelpLayer::kTagPage);
    ASSERT_TRUE(menu && page);
    EXPECT_LT(page->getOpacity(), menu->getOpacity()) << "the page fades in 0.2 s, the background in 0.3 s";
    EXPECT_GT(menu->getOpacity(), 0);
    // Thirteen steps make about 0.22 s: the page's fade is over, while the background's would need
    // 0.3 s.
    step(6);
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_GT(menu->getOpacity(), 0) << "the background's fade is cut short";
}

struct LayoutCase {
    float frameW, frameH;
    float rateX, rateY, pageScale;
};

class HelpLayerLayout : public HelpLayerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HelpLayerLayout, BackgroundFillsTheWindowAndThePageKeepsItsProportions) {
    const LayoutCase c = GetParam();
    setFrame(c.frameW, c.frameH);
    // Has to come before open(), or the background could be laid out with the rate of an earlier
    // frame.
    GameViewHelper::resetForTests();
    open();
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    engine::Node* back = background();
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->getScaleX(), c.rateX, 1e-4);
    EXPECT_NEAR(back->getScaleY(), c.rateY, 1e-4);
    // Taken through the world transform, so the position and scale of the parents count as well as
    // the background's own.
    engine::Rect box = engine::AffineTransform(back->getNodeToWorldTransform())
                           .apply(engine::Rect(0, 0, back->getContentSize().width, back->getContentSize().height));
    EXPECT_NEAR(box.getMinX(), 0, 0.01);
    EXPECT_NEAR(box.getMinY(), 0, 0.01);
    EXPECT_NEAR(box.getMaxX(), win.width, 0.01);
    EXPECT_NEAR(box.getMaxY(), win.height, 0.01);

    ASSERT_EQ(help->getPages().size(), 1u);
    engine::Node* page = help->getChildByTag(HelpLayer::kTagPage);
    ASSERT_EQ(page, static_cast<engine::Node*>(help->getPages()[0].get()));
    EXPECT_EQ(page->getLocalZOrder(), 2);
    EXPECT_NEAR(page->getScaleX(), c.pageScale, 1e-4);
    EXPECT_NEAR(page->getScaleY(), c.pageScale, 1e-4);
    EXPECT_NEAR(page->getPositionX(), win.width / 2, 1e-3);
    EXPECT_NEAR(page->getPositionY(), win.height / 2, 1e-3);

    // A tap in a corner still closes it.
    tap({1, win.height - 1});
    step(15);
    EXPECT_EQ(help->getParent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Frames, HelpLayerLayout,
                         ::testing::Values(LayoutCase{640, 960, 1, 1, 1}, LayoutCase{640, 1136, 1, 568.0f / 480, 1},
                                           LayoutCase{768, 1024, 1, 8.0f / 9, 8.0f / 9}));

// On the desktop the card names the keys, in a line of text under the picture, on the screen.
TEST_F(HelpLayerTest, WhereThereIsAKeyboardTheCardNamesItsKeys) {
    open();
    EXPECT_EQ(help->getChildByTag(HelpLayer::kTagKeys), nullptr) << "a phone has no keys to name";
    // The text is set on the class and read by cards made later, so the card already open is taken
    // away and a new one created.
    HelpLayer::setKeysText(HelpLayer::kDesktopKeys);
    scene->removeChild(help.get(), true);
    help = HelpLayer::create();
    scene->addChild(help, 28, 28);
    step();
    // Cleared before the first assertion that could leave the test, so that later cards do not
    // inherit the text.
    HelpLayer::setKeysText("");
    engine::Node* keys = help->getChildByTag(HelpLayer::kTagKeys);
    ASSERT_NE(keys, nullptr);
    const engine::Rect box = keys->getBoundingBox();
    const engine::Rect visible = VisibleRect::getVisibleRect();
    EXPECT_GE(box.getMinY(), visible.getMinY());
    // With a margin, on the narrowest screen too.
    EXPECT_LE(box.getMaxX(), visible.getMaxX() - 8);
    EXPECT_GE(box.getMinX(), visible.getMinX() + 8);
    EXPECT_GT(box.size.height, 40) << "four lines";
    // Only when HELP_SHOT is set: draws the card and saves it as a PNG at the path the variable
    // holds.
    if (getenv("HELP_SHOT")) {
        auto target = engine::SdlTarget::createOffscreen(640, 960);
        engine::Director::getInstance()->setRenderTarget(target.get());
        step();
        engine::Director::getInstance()->setRenderTarget(nullptr);
        SDL_Surface* shot = target->readPixels();
        IMG_SavePNG(shot, getenv("HELP_SHOT"));
        SDL_FreeSurface(shot);
    }
}
}  // namespace
