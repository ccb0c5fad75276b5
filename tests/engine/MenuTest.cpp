/*
 * Checks how a menu turns touches into calls on its items, how sprite and toggle items show their
 * state, and how a menu lays items out. The fixture runs a scene with a two-item menu above a node
 * whose listener claims the touches that reach it, so a touch the menu declines leaves "below" in
 * the event list. The recording items write to that same list, which lets a test compare one
 * sequence of strings with the calls in the order they came. Tests that send several sequences
 * clear the list between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
using Events = std::vector<std::string>;

// 40x20 texture pixels: 20x10 points.
RefPtr<Sprite> image(Color4B c = {255, 255, 255, 255}) {
    // Each call builds its own sprite: a node has one parent, and an item refuses an image that
    // already belongs to another.
    return Sprite::createWithTexture(Texture::createSolid(40, 20, c));
}

// Writes down what the menu tells it, then does what a sprite item does.
class RecordingItem : public MenuItemSprite {
public:
    static RefPtr<RecordingItem> create(const std::string& name, Events* events) {
        // The callback captures the name by value and the list by pointer, so it does not depend
        // on the item's own fields, which are filled in only after the item has been built.
        auto item = createWith<RecordingItem>([&](RecordingItem& r) {
            return r.initWithNormalSprite(image(), image({128, 128, 128, 255}), image({0, 0, 0, 255}),
                                          [events, name](Ref*) { events->push_back("callback " + name); });
        });
        item->name_ = name;
        item->events_ = events;
        return item;
    }
    void selected() override {
        // Written before the base call, here and in the other overrides, so the list shows the
        // order of entry: "activate A" comes before the "callback A" that the base activate
        // causes.
        events_->push_back("selected " + name_);
        MenuItemSprite::selected();
    }
    void unselected() override {
        events_->push_back("unselected " + name_);
        MenuItemSprite::unselected();
    }
    void activate() override {
        events_->push_back("activate " + name_);
        MenuItemSprite::activate();
    }

private:
    std::string name_;
    // Not owned. It is null until create fills it in, and the overrides write through it without a
    // check, so items must be made through create.
    Events* events_ = nullptr;
};
}  // namespace

class MenuTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene = Scene::create();
        runScene(scene);
        // A listener on a node below the menu: what the menu does not claim reaches it.
        below = Node::create();
        scene->addChild(below, 0);
        auto l = EventListenerTouchOneByOne::create();
        // Swallowing and returning true make this listener claim the touch, so "below" is recorded
        // once per press. It has no handler for the release, which therefore adds nothing.
        l->setSwallowTouches(true);
        l->onTouchBegan = [this](Touch*) {
            events.push_back("below");
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, below);

        a = RecordingItem::create("A", &events);
        b = RecordingItem::create("B", &events);
        menu = Menu::create(a, b);
        a->setPosition(-50, 0);  // the menu sits at the window centre (160, 240)
        b->setPosition(50, 0);
        scene->addChild(menu, 1);
        step();
    }
    // Centres of the items in the window, and a point on no item.
    static constexpr Vec2 kOnA{110, 240}, kOnB{210, 240}, kOnNothing{160, 240};

    RefPtr<Scene> scene;
    RefPtr<Node> below;
    RefPtr<RecordingItem> a, b;
    RefPtr<Menu> menu;
    Events events;
};

TEST_F(MenuTest, MenuSitsAtTheWindowCentreAndItsItemsRelativeToIt) {
    EXPECT_EQ(menu->getPosition(), Vec2(160, 240));
    EXPECT_EQ(a->getContentSize(), Size(20, 10));
    Rect box = a->getBoundingBox();
    // The box is in the menu's space: A, centred on (-50, 0), starts at (-60, -5), and the menu at
    // (160, 240) carries that to (100, 235).
    EXPECT_EQ(menu->convertToWorldSpace(box.origin), Vec2(100, 235));
}

// A release on an item first unselects it and then activates it, and the callback runs inside the
// activation. Sliding straight from A to B lets A go before B is taken.
TEST_F(MenuTest, TouchSequencesSelectUnselectAndActivateInOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<TouchPhase, Vec2>> touches;
        Events want;
    };
    // The move by (3, 2) ends at (113, 242), still inside A, so it must not select A a second
    // time.
    const Case cases[] = {
        {"tap",
         {{TouchPhase::Began, kOnA}, {TouchPhase::Ended, kOnA}},
         {"selected A", "unselected A", "activate A", "callback A"}},
        {"press, drag off, release",
         {{TouchPhase::Began, kOnA}, {TouchPhase::Moved, kOnNothing}, {TouchPhase::Ended, kOnNothing}},
         {"selected A", "unselected A"}},
        {"drag off and back",
         {{TouchPhase::Began, kOnA},
          {TouchPhase::Moved, kOnNothing},
          {TouchPhase::Moved, kOnA},
          {TouchPhase::Ended, kOnA}},
         {"selected A", "unselected A", "selected A", "unselected A", "activate A", "callback A"}},
        {"slide from one item to the other",
         {{TouchPhase::Began, kOnA}, {TouchPhase::Moved, kOnB}, {TouchPhase::Ended, kOnB}},
         {"selected A", "unselected A", "selected B", "unselected B", "activate B", "callback B"}},
        {"cancelled", {{TouchPhase::Began, kOnA}, {TouchPhase::Cancelled, kOnA}}, {"selected A", "unselected A"}},
        {"moves within the item",
         {{TouchPhase::Began, kOnA}, {TouchPhase::Moved, kOnA + Vec2(3, 2)}, {TouchPhase::Ended, kOnA + Vec2(3, 2)}},
         {"selected A", "unselected A", "activate A", "callback A"}},
        {"outside every item", {{TouchPhase::Began, kOnNothing}, {TouchPhase::Ended, kOnNothing}}, {"below"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        for (auto& [phase, at] : c.touches) touch(phase, at);
        EXPECT_EQ(events, c.want);
        // The cases share one menu, so each has to leave A let go before the next one presses it.
        EXPECT_FALSE(a->isSelected());
    }
}

TEST_F(MenuTest, DisabledOrInvisibleItemsAndMenusAreNotPressed) {
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    const Case cases[] = {
        {"disabled item", [&] { a->setEnabled(false); }, [&] { a->setEnabled(true); }},
        {"invisible item", [&] { a->setVisible(false); }, [&] { a->setVisible(true); }},
        {"disabled menu", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
        {"invisible menu", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        events.clear();
        tap(kOnA);
        // An item or menu that cannot be pressed must also not swallow the touch, which then
        // reaches the listener underneath.
        EXPECT_EQ(events, Events{"below"});
        // Undoing the change and tapping again shows that the change alone stopped the press, and
        // restores A for the next case.
        c.undo();
        events.clear();
        tap(kOnA);
        EXPECT_EQ(events.back(), "callback A");
    }
    // Disabled while pressed: released on it, it is let go and nothing runs.
    events.clear();
    touch(TouchPhase::Began, kOnA);
    // A stays disabled from here on; nothing after it needs A, and the next test gets a new
    // fixture.
    a->setEnabled(false);
    touch(TouchPhase::Ended, kOnA);
    EXPECT_EQ(events, (Events{"selected A", "unselected A"}));
}

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
    Node* normal = a->getNormalImage();
    Node* pressed = a->getSelectedImage();
    Node* disabled = a->getDisabledImage();
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_FALSE(disabled->isVisible());
    touch(TouchPhase::Began, kOnA);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    touch(TouchPhase::Ended, kOnA);
    EXPECT_TRUE(normal->isVisible());
    a->setEnabled(false);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(disabled->isVisible());
    // Without a disabled image the normal one stays.
    auto plain = MenuItemSprite::create(image(), nullptr);
    plain->setEnabled(false);
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
    // An image that already belongs to another item is refused, not shared.
    plain->setSelectedImage(a->getNormalImage());
    // The item was made without a selected image, so a refusal leaves null here, and the image
    // keeps its first parent.
    EXPECT_EQ(plain->getSelectedImage(), nullptr);
    EXPECT_EQ(normal->getParent(), a.get());
    // Colour and opacity reach the images.
    menu->setOpacity(128);
    a->setColor({166, 166, 166});
    // A is still disabled, so its normal image is hidden, yet it follows the menu's opacity and
    // the item's colour, passed down through the levels between.
    EXPECT_EQ(normal->getDisplayedOpacity(), 128);
    EXPECT_EQ(normal->getDisplayedColor(), (Color3B{166, 166, 166}));
}

TEST_F(MenuTest, ToggleMovesItsIndexBeforeTheCallbackRuns) {
    std::vector<unsigned> seen;
    // Declared before it is assigned because the callback captures it by reference and reads it
    // only when a tap comes.
    RefPtr<MenuItemToggle> toggle;
    auto on = MenuItemSprite::create(image(), nullptr);
    auto off = MenuItemSprite::create(image({255, 0, 0, 255}), nullptr);
    toggle = MenuItemToggle::createWithCallback(
        [&](Ref* sender) {
            EXPECT_EQ(sender, toggle.get());
            // Read inside the callback: starting from 0, the first tap must already show 1. An
            // index that moved afterwards would give 0, 1, 0.
            seen.push_back(toggle->getSelectedIndex());
        },
        on, off);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->getSubItems().size(), 2u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(on->getParent(), toggle.get());
    auto row = Menu::create(toggle);
    row->setPosition(40, 400);
    scene->addChild(row, 2);
    tap({40, 400});
    tap({40, 400});
    tap({40, 400});
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0, 1}));
    // Only the shown sub-item is drawn.
    EXPECT_EQ(off->getParent(), toggle.get());
    // Three taps leave the index at 1, so the first sub-item is detached. It stays alive through
    // its handle and can be attached again.
    EXPECT_EQ(on->getParent(), nullptr);
    toggle->setSelectedIndex(0);
    EXPECT_EQ(on->getParent(), toggle.get());
    toggle->setSelectedIndex(7);  // out of range: ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // A disabled toggle neither moves nor calls back.
    toggle->setEnabled(false);
    tap({40, 400});
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // Still the three calls from the taps, so setting the index from code did not run the callback
    // either.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MenuTest, AlignsItemsInARowOrColumnCentredOnTheMenu) {
    auto wide =
        MenuItemSprite::create(Sprite::createWithTexture(Texture::createSolid(80, 20, {255, 255, 255, 255})), nullptr);
    auto narrow = MenuItemSprite::create(image(), nullptr);
    // The layout has to use the scaled size: 20x10 at half scale counts as 10x5.
    narrow->setScale(0.5f);
    auto m = Menu::create(wide, narrow);
    // Widths 40 and 10 with 20 between: the row is 70 wide, from -35 to 35.
    m->alignItemsHorizontallyWithPadding(20);
    // The wide item runs from -35 to 5, centre -15; after the gap of 20 the narrow one runs from
    // 25 to 35, centre 30.
    EXPECT_EQ(wide->getPosition(), Vec2(-15, 0));
    EXPECT_EQ(narrow->getPosition(), Vec2(30, 0));
    // Heights 10 and 5 with 4 between: 19 high, from 9.5 down to -9.5.
    m->alignItemsVerticallyWithPadding(4);
    // The first item goes on top, from 9.5 to -0.5 with its centre at 4.5; the second runs from
    // -4.5 to -9.5, centre -7. Both x values return to 0, replacing the earlier row.
    EXPECT_EQ(wide->getPosition(), Vec2(0, 4.5f));
    EXPECT_EQ(narrow->getPosition(), Vec2(0, -7));
}

TEST_F(MenuTest, RemovingTheMenuOrTheSceneFromACallbackIsSafe) {
    a->setCallback([&](Ref*) {
        menu->removeFromParent();
        // With the parent's hold and this handle given up, the test no longer keeps the menu
        // alive, although the menu is still in the middle of delivering this touch.
        menu.reset();
        Director::getInstance()->replaceScene(Scene::create());
    });
    tap(kOnA);
    EXPECT_FALSE(menu);
    step();
    events.clear();
    // The fixture still holds the old scene and the node below, so the silence comes from their no
    // longer running, not from their being destroyed.
    tap(kOnB);  // the old scene is gone: nobody hears
    EXPECT_TRUE(events.empty());

    // Removed in the middle of a press: the item is let go, and a menu added again works.
    auto item = RecordingItem::create("C", &events);
    auto again = Menu::create(item);
    Director::getInstance()->getRunningScene()->addChild(again);
    touch(TouchPhase::Began, {160, 240});
    // The local handle keeps the menu alive outside the tree, so the same object can be added
    // again later.
    again->removeFromParent();
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Ended, {160, 240});
    Director::getInstance()->getRunningScene()->addChild(again);
    events.clear();
    tap({160, 240});
    EXPECT_EQ(events.back(), "callback C");
}
