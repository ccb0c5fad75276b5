/*
 * Checks node geometry, child order, the cascade of opacity and colour, and what becomes of
 * callbacks and actions when a node leaves the tree. The geometry, sorting and cascade tests build
 * loose nodes and compare them with values worked out by hand. The removal tests run a scene and
 * step frames, because scheduled calls need a running tree. Compile-time checks fix which handles
 * may turn into a raw pointer.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
// Compares with a tolerance because a rotated box comes from sines and cosines in floating point
// and does not land exactly on whole numbers.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// One row for a 40x20 node whose anchor lies at (100, 50); the expected box is in the parent's
// space. Rotation is in degrees.
struct BoxCase {
    const char* name;
    Vec2 anchor;
    float sx, sy, rotation;
    Rect expected;
};
}  // namespace

// A handle that dies at the end of the expression must not hand out its pointer (`Node* n =
// create<Node>();` would dangle); one that lives on may, and so may a handle's copy.
static_assert(!std::is_convertible_v<RefPtr<Node>&&, Node*>);
// A const temporary would otherwise bind to the conversion meant for const handles that live on,
// so it has to be refused separately.
static_assert(!std::is_convertible_v<const RefPtr<Node>&&, Node*>);
static_assert(std::is_convertible_v<RefPtr<Node>&, Node*>);
static_assert(std::is_convertible_v<const RefPtr<Node>&, Node*>);
static_assert(std::is_convertible_v<RefPtr<Sprite>&&, RefPtr<Node>>);

class NodeTest : public EngineFixture {};

TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    // With a centre anchor the box starts at (100 - 20, 50 - 10). Scaled by 2 and 0.5 it is 80x10
    // and starts at (60, 45). A quarter turn swaps the sides to 20x40, starting at (90, 30). A
    // scale of -1 runs from 100 back to 60, and the box still reports a positive width.
    const BoxCase cases[] = {
        {"origin anchor", {0, 0}, 1, 1, 0, {100, 50, 40, 20}},
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, {80, 40, 40, 20}},
        {"top-right anchor", {1, 1}, 1, 1, 0, {60, 30, 40, 20}},
        {"scaled about the anchor", {0.5f, 0.5f}, 2, 0.5f, 0, {60, 45, 80, 10}},
        {"quarter turn", {0.5f, 0.5f}, 1, 1, 90, {90, 30, 20, 40}},
        {"negative scale stays positive", {0, 0}, -1, 1, 0, {60, 50, 40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        n->setContentSize({40, 20});
        n->setAnchorPoint(c.anchor);
        n->setPosition(100, 50);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        expectRect(n->getBoundingBox(), c.expected.origin.x, c.expected.origin.y, c.expected.size.width,
                   c.expected.size.height);
    }
}

TEST_F(NodeTest, PositiveRotationTurnsClockwise) {
    auto n = Node::create();
    n->setRotation(90);
    // A point on +x turns to -y when the turn is clockwise (y up).
    Vec2 p = n->getNodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST_F(NodeTest, NestedTransformsComposeAndInvert) {
    auto parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(10, 5);
    child->setRotation(180);
    parent->addChild(child);
    // The half turn takes (1, 0) to (-1, 0), the child's position makes it (9, 5), and the
    // parent's scale and position make it (118, 110).
    Vec2 world = child->convertToWorldSpace({1, 0});
    EXPECT_NEAR(world.x, 100 + 2 * (10 - 1), 1e-4);
    EXPECT_NEAR(world.y, 110, 1e-4);
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(NodeTest, ChildrenSortByZThenByArrivalAndAreFoundByTag) {
    auto parent = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create();
    parent->addChild(a, 2, 10);
    parent->addChild(b, -1, 11);
    parent->addChild(c, 2, 12);
    // The first and third child tie at z 2, so the order of adding decides between them; the one
    // at -1 comes first though it was added second.
    const auto& sorted = parent->getSortedChildren();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].get(), b.get());
    EXPECT_EQ(sorted[1].get(), a.get());
    EXPECT_EQ(sorted[2].get(), c.get());
    EXPECT_EQ(parent->getChildByTag(12), c.get());
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    a->setLocalZOrder(5);
    EXPECT_EQ(parent->getSortedChildren().back().get(), a.get());
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyFromCascadingParents) {
    auto root = Node::create();
    auto mid = Node::create();
    auto leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    root->setColor({255, 0, 255});
    mid->setOpacity(128);
    // The middle node's own 128 stops there as long as it does not cascade.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    mid->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    root->setCascadeOpacityEnabled(true);
    // Both levels now multiply: 128 * 128 / 255 is 64.25, shown as 64. Turning a flag on must
    // reach grandchildren at once, not only direct children.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);
    mid->setCascadeColorEnabled(true);
    root->setCascadeColorEnabled(true);
    EXPECT_EQ(leaf->getDisplayedColor(), (Color3B{255, 0, 255}));
}

TEST_F(NodeTest, RemovingAChildRunsItsHooksAndCleansUp) {
    auto scene = Scene::create();
    runScene(scene);
    step();
    auto child = Node::create();
    scene->addChild(child);
    EXPECT_TRUE(child->isRunning());
    int calls = 0;
    // An interval of 0 means every frame, so two steps give two calls.
    child->schedule([&](float) { ++calls; }, 0, "tick");
    // The action lasts a second, far longer than the frames stepped here, so a count of zero later
    // means that the removal stopped it, not that it finished. The handle is a temporary, hence
    // the explicit get.
    child->runAction(ScaleTo::create(1, 2).get());
    step(2);
    EXPECT_EQ(calls, 2);
    scene->removeChild(child);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    step(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTest, ANodeMayRemoveItselfFromItsOwnCallback) {
    auto scene = Scene::create();
    runScene(scene);
    auto a = Node::create(), b = Node::create();
    // The node that removes itself is added ahead of its sibling, so the removal happens while the
    // sibling still has its own call to come.
    scene->addChild(a);
    scene->addChild(b);
    int bCalls = 0;
    // A raw pointer, since a captured handle would keep the node alive and defeat the test.
    Node* raw = a.get();
    raw->scheduleOnce([raw](float) { raw->removeFromParent(); }, 0, "bye");
    b->schedule([&](float) { ++bCalls; }, 0, "tick");
    a.reset();  // only the scene holds it now: it dies inside its own callback's frame
    step(2);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(bCalls, 2);  // the sibling was not skipped
}
