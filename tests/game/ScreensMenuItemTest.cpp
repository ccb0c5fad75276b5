/*
 * Checks a menu item that shows sprite frames and answers a press with a tint and a change of
 * scale. The fixture puts one item in a menu; touches go in at the item's centre, and its callback
 * counts the activations and notes the scale and colour the item has at that moment. Steps in
 * between decide whether the press animation is cut short or runs out. The last tests build items
 * through the other create forms and activate them without a menu.
 */
#include "Screens/MenuItemSpriteFrame.h"
#include "ScreensTestSupport.h"
#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"

using engine::Color3B;
using engine::RefPtr;
using engine::TouchPhase;

namespace {
// Used for both the normal and the selected image in the fixture, so a press can only show through
// colour and scale.
constexpr const char* kFrame = "main_frame_pause.png";
constexpr const char* kOtherFrame = "main_taptostart.png";

// One item in a menu at the window's centre, on a running scene.
class MenuItemSpriteFrameTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        scene = engine::Scene::create();
        // The callback gets the item itself as sender, which is why the cast holds. Its look is
        // noted here because it may have changed again by the time the test can check it.
        item = MenuItemSpriteFrame::create(kFrame, kFrame, [this](engine::Ref* sender) {
            ++activations;
            auto* self = static_cast<MenuItemSpriteFrame*>(sender);
            seenScale = {self->getScaleX(), self->getScaleY()};
            seenColor = self->getColor();
        });
        ASSERT_TRUE(item);
        item->setPosition(0, 0);
        menu = engine::Menu::create(item.get());
        scene->addChild(menu);
        runScene(scene);
        step();
        // Measured after a step on the running scene, and then used as the point where the finger
        // lands.
        at = worldCenter(item);
    }
    void press() { touch(TouchPhase::Began, at); }
    void release() { touch(TouchPhase::Ended, at); }

    RefPtr<engine::Scene> scene;
    RefPtr<engine::Menu> menu;
    RefPtr<MenuItemSpriteFrame> item;
    engine::Vec2 at;
    int activations = 0;
    engine::Vec2 seenScale;
    Color3B seenColor;
};

TEST_F(MenuItemSpriteFrameTest, PressTintsWithoutResizingAndReleaseRestoresTheFormerColour) {
    // Not white, so an item that went back to a default colour and not to its former one would
    // fail.
    const Color3B screenColour{200, 120, 40};
    item->setColor(screenColour);
    item->setSelectedColor(Color3B::gray());
    item->setScale(0.9f);

    press();
    // Ten steps, about 0.17 s, outlast the 0.1 s animation. No scale ratio is set, so 0.9 has to
    // stay.
    step(10);
    EXPECT_EQ(item->getColor(), Color3B::gray());
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.9f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.9f);

    release();
    EXPECT_EQ(activations, 1);
    // The callback runs inside release(), before any further step, so the colour has to be back at
    // once and not by way of an animation.
    EXPECT_EQ(seenColor, screenColour) << "the callback sees the item at rest";
    step(10);
    EXPECT_EQ(item->getColor(), screenColour);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.9f);
}

TEST_F(MenuItemSpriteFrameTest, WithoutASelectedColourAPressShowsNoTint) {
    press();
    EXPECT_EQ(item->getColor(), Color3B::white());
    release();
    EXPECT_EQ(activations, 1);
}

TEST_F(MenuItemSpriteFrameTest, FastRepeatedPressesNeverDriftScaleOrColour) {
    item->setSelectedColor(Color3B::gray());
    item->setSelectedScaleRatio(0.8f);
    // The axes differ so that each must keep its own resting value: pressed they head for 1.25 *
    // 0.8 = 1 and 0.75 * 0.8 = 0.6.
    item->setScale(1.25f, 0.75f);
    const Color3B rest{10, 200, 90};
    item->setColor(rest);
    const engine::Vec2 off{1, 1};

    // Presses that slide off and back on, and taps, faster than the 0.1 s animations.
    float minX = 10, maxX = 0;
    // Keeps the extremes of the horizontal scale. If a press took a scale in mid-animation as its
    // resting one, the ratio would compound, 1.25 to 1 to 0.8, and the minimum would fall below
    // the bound checked at the end.
    auto watch = [&] {
        minX = std::min(minX, item->getScaleX());
        maxX = std::max(maxX, item->getScaleX());
    };
    for (int i = 0; i < 30; ++i) {
        touch(TouchPhase::Began, at);
        // One to four steps, at most 0.067 s, so the press animation is always interrupted.
        step(1 + i % 4);
        watch();
        touch(TouchPhase::Moved, off);
        step(1 + i % 2);
        watch();
        touch(TouchPhase::Moved, at);
        step(1);
        watch();
        // True for i = 0, 3, up to 27: ten of the thirty rounds end on the item, hence ten
        // activations. The others slide off before the finger lifts.
        if (i % 3 == 0) {
            touch(TouchPhase::Ended, at);
        } else {
            touch(TouchPhase::Moved, off);
            touch(TouchPhase::Ended, off);
        }
        step(1 + i % 3);
        watch();
    }
    EXPECT_EQ(activations, 10);
    // Noted in the last activation, at i = 27, where the finger lifts one step after coming back
    // on, so the resting scale must be set before the callback.
    EXPECT_FLOAT_EQ(seenScale.x, 1.25f);
    EXPECT_FLOAT_EQ(seenScale.y, 0.75f);
    EXPECT_EQ(seenColor, rest);
    EXPECT_GE(minX, 1.25f * 0.8f - 1e-4f);
    EXPECT_LE(maxX, 1.25f + 1e-4f);
    // Lets the last animation finish; the resting values must then be back after all thirty
    // rounds.
    step(12);
    EXPECT_FLOAT_EQ(item->getScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.75f);
    EXPECT_EQ(item->getColor(), rest);
}

TEST_F(MenuItemSpriteFrameTest, HeldPressScalesByTheRatioAndLeavingTheItemAnimatesBack) {
    item->setSelectedScaleRatio(0.5f);
    item->setSelectedColor(Color3B::gray());
    press();
    step(10);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.5f);

    // The finger slides off: no activation, back to rest.
    touch(TouchPhase::Moved, {1, 1});
    touch(TouchPhase::Ended, {1, 1});
    step(10);
    EXPECT_EQ(activations, 0);
    EXPECT_FLOAT_EQ(item->getScaleX(), 1.0f);
    EXPECT_EQ(item->getColor(), Color3B::white());
}

TEST_F(MenuItemSpriteFrameTest, APressLeavesTheScreensOwnActionsRunning) {
    // An endless fade such as a screen might run on its own item. A press that stopped all of the
    // item's actions, and not just its own, would end it.
    auto pulse = engine::RepeatForever::create(
        engine::Sequence::create({engine::FadeTo::create(0.5f, 100), engine::FadeTo::create(0.5f, 255)}));
    pulse->setTag(7);
    item->runAction(pulse);
    item->setSelectedScaleRatio(0.9f);
    press();
    step(3);
    release();
    step(3);
    press();
    // Three steps are 0.05 s, so the press animation is still under way and can be found by its
    // tag next to the fade.
    step(3);
    EXPECT_NE(item->getActionByTag(7), nullptr);
    EXPECT_NE(item->getActionByTag(MenuItemSpriteFrame::kPressActionTag), nullptr);
}

TEST_F(MenuItemSpriteFrameTest, ADisabledItemNeitherReactsNorCallsBack) {
    item->setSelectedColor(Color3B::gray());
    item->setSelectedScaleRatio(0.5f);
    item->setEnabled(false);
    press();
    step(10);
    release();
    EXPECT_EQ(item->getColor(), Color3B::white());
    EXPECT_FLOAT_EQ(item->getScaleX(), 1.0f);

    // Also when asked directly, not through the menu.
    item->selected();
    // Time for an animation to show, had selected() started one in spite of the item being
    // disabled.
    step(10);
    EXPECT_EQ(item->getColor(), Color3B::white());
    EXPECT_FLOAT_EQ(item->getScaleX(), 1.0f);
    item->unselected();
    item->activate();
    EXPECT_EQ(activations, 0);
}

TEST_F(MenuItemSpriteFrameTest, DisabledWhileHeldTheItemDoesNotStayTinted) {
    item->setSelectedColor(Color3B::gray());
    press();
    // Disabled between press and release: the tint has to go although the release may no longer
    // activate anything.
    item->setEnabled(false);
    release();
    step(10);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(item->getColor(), Color3B::white());
}

TEST_F(MenuItemSpriteFrameTest, ActivationWithoutAPressKeepsTheScaleTheScreenSet) {
    // No press has gone before, so there is no scale noted from one; activating must not put the
    // item back to 1 or any other scale.
    item->setScale(0.9f);
    item->activate();
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(seenScale.x, 0.9f);
}

TEST_F(ScreensFixture, MenuItemSpriteFrameCreateFormsBuildTheImagesTheyName) {
    struct Case {
        const char* normal;
        const char* selected;
        const char* disabled;
        bool hasNormal, hasSelected, hasDisabled;
    };
    // A form given an empty name leaves that image out, and so does a name that matches no frame:
    // the item is still created and only the image concerned is null.
    const Case cases[] = {
        {kFrame, kFrame, "", true, true, false},
        {kFrame, "", kOtherFrame, true, false, true},
        {"", kFrame, "", false, true, false},
        {kFrame, kFrame, "no_such_frame.png", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.normal) + "|" + c.selected + "|" + c.disabled);
        auto item = MenuItemSpriteFrame::create(c.normal, c.selected, c.disabled);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getNormalImage() != nullptr, c.hasNormal);
        EXPECT_EQ(item->getSelectedImage() != nullptr, c.hasSelected);
        EXPECT_EQ(item->getDisabledImage() != nullptr, c.hasDisabled);
        item->activate();  // no callback: nothing happens
    }
    // Normal and selected of the same frame are two sprites.
    auto same = MenuItemSpriteFrame::create(kFrame, kFrame, "");
    // Two sprites, so that one can be shown or hidden without the other.
    EXPECT_NE(same->getNormalImage(), same->getSelectedImage());
    EXPECT_EQ(same->getContentSize(), same->getNormalImage()->getContentSize());

    // A disabled item shows its disabled image.
    auto withDisabled = MenuItemSpriteFrame::create(kFrame, kFrame, kOtherFrame, [](engine::Ref*) {});
    withDisabled->setEnabled(false);
    EXPECT_TRUE(withDisabled->getDisabledImage()->isVisible());
    EXPECT_FALSE(withDisabled->getNormalImage()->isVisible());
}

// A plain receiver that notes who called it, in order.
struct Target {
    void touched(engine::Ref* sender) { senders.push_back(sender); }
    std::vector<engine::Ref*> senders;
};

TEST_F(ScreensFixture, MenuItemSpriteFrameTargetFormsCallTheMemberWithTheItem) {
    // Declared before the items that hold its address, so it is destroyed after them.
    Target t;
    auto item = MenuItemSpriteFrame::create(kFrame, kFrame, &t, &Target::touched);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    item->activate();
    auto withDisabled = MenuItemSpriteFrame::create(kFrame, kFrame, kOtherFrame, &t, &Target::touched);
    EXPECT_NE(withDisabled->getDisabledImage(), nullptr);
    withDisabled->activate();
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(t.senders.size(), 2u);
    EXPECT_EQ(t.senders[0], item.get());
    EXPECT_EQ(t.senders[1], withDisabled.get());
}
}  // namespace
