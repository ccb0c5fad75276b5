/*
 * Sends touches, custom events and keys through the director's event dispatcher and checks who
 * hears them and in what order. The touch tests hang nodes with recording listeners into a running
 * scene, send a touch and compare the strings the listeners left behind. The order expected is the
 * reverse of drawing: a child with z of 0 or more comes before its parent, a child with negative z
 * after it. A listener takes part in the rest of a touch only if its onTouchBegan returned true.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "support/EngineFixture.h"

using namespace engine;

class TouchTest : public EngineFixture {
protected:
    // Every test starts with an empty scene that has been run for one frame, so nodes added by
    // listenerNode join a scene that is already on screen.
    void SetUp() override {
        EngineFixture::SetUp();
        scene = Scene::create();
        runScene(scene);
        step();
    }
    // A node with a listener that records what it hears.
    RefPtr<Node> listenerNode(const std::string& name, int z, bool claim, bool swallow, Node* parent = nullptr) {
        auto n = Node::create();
        (parent ? parent : scene.get())->addChild(n, z);
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // name and claim are captured by copy because the listener is called long after
        // listenerNode has returned; this is captured for the shared list. The value returned
        // decides whether the node gets the moved and ended calls.
        l->onTouchBegan = [=, this](Touch*) {
            heard.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [=, this](Touch*) { heard.push_back(name + ":moved"); };
        l->onTouchEnded = [=, this](Touch*) { heard.push_back(name + ":ended"); };
        // Ties the listener to the node's place in the scene, so the order of hearing comes from
        // the z values and not from the order in which a test calls listenerNode.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        return n;
    }
    RefPtr<Scene> scene;
    // One list for all listeners, so it shows the order between nodes as well as what each of them
    // heard.
    std::vector<std::string> heard;
};

TEST_F(TouchTest, TopMostHearsFirstAndSwallowingHidesTheTouchFromBelow) {
    // The lower node is registered first, so the result cannot come from the order of
    // registration.
    listenerNode("low", 1, true, true);
    listenerNode("high", 5, true, true);
    tap({10, 10});
    EXPECT_EQ(heard, (std::vector<std::string>{"high:began", "high:ended"}));
}

TEST_F(TouchTest, NonSwallowingClaimersAllHearTheTouchTheyClaimed) {
    listenerNode("low", 1, true, false);
    // This one hears the touch first but returns false, so its single entry is "high:began"; the
    // claiming node below gets the moved and ended calls.
    listenerNode("high", 5, false, false);
    touch(TouchPhase::Began, {1, 1});
    touch(TouchPhase::Moved, {2, 2});
    touch(TouchPhase::Ended, {2, 2});
    EXPECT_EQ(heard, (std::vector<std::string>{"high:began", "low:began", "low:moved", "low:ended"}));
}

TEST_F(TouchTest, ChildDrawnAboveItsParentHearsFirst) {
    auto parent = listenerNode("parent", 1, true, true);
    listenerNode("child", 0, true, true, parent);
    listenerNode("behind", -1, true, true, parent);
    tap({0, 0});
    EXPECT_EQ(heard.front(), "child:began");
}

// Listeners deep in a tree among many nodes that hear nothing (behind and in front, with their
// own children) hear in the order drawn from the top: in front of its parent, behind it (z < 0),
// and across branches.
TEST_F(TouchTest, ListenersHearFromTheTopDownAcrossBranchesAndDepths) {
    // Adds a node with five silent children at z -2 to 2. In getChildren() these stand in z order,
    // so index 0 is the one at -2 and index 4 the one at 2.
    auto quiet = [](Node* parent, int z) {
        auto n = Node::create();
        for (int i = -2; i < 3; ++i) n->addChild(Node::create(), i);
        parent->addChild(n, z);
        return n;
    };
    quiet(scene.get(), -1);
    auto left = quiet(scene.get(), 1);
    auto right = quiet(scene.get(), 2);
    quiet(scene.get(), 3);
    auto a = listenerNode("a", 4, true, false, left->getChildren()[0]);  // left's z -2 child, in front of it
    listenerNode("b", -3, true, false, left);                            // behind everything of left
    listenerNode("c", 0, true, false, right->getChildren()[4]);
    listenerNode("d", -1, true, false, a);
    auto inRight = quiet(right, 0);
    listenerNode("e", 1, true, false, inRight);
    // Traced from the top: c sits in right's child at z 2, and e in right's child at z 0. In the
    // left branch, a is in the child at z -2, d is behind a but still inside that child, and b at
    // z -3 lies below it. Nobody swallows, so all five hear both calls, in the same order each
    // time.
    tap({0, 0});
    EXPECT_EQ(heard, (std::vector<std::string>{"c:began", "e:began", "a:began", "d:began", "b:began", "c:ended",
                                               "e:ended", "a:ended", "d:ended", "b:ended"}));
}

TEST_F(TouchTest, ListenersOfNodesOutsideTheRunningSceneAreNotCalled) {
    auto n = listenerNode("gone", 1, true, true);
    auto orphan = Node::create();  // never added
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [this](Touch*) {
        heard.push_back("orphan");
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, orphan);
    scene->removeChild(n, false);  // removed without clean-up: listener stays but must not hear
    tap({0, 0});
    EXPECT_TRUE(heard.empty());
}

TEST_F(TouchTest, RemovingANodeWithCleanupDropsItsListenersEvenMidTouch) {
    // The handle n keeps the node alive after its removal, so the dispatcher can still be asked
    // about it at the end.
    auto n = listenerNode("a", 1, true, true);
    touch(TouchPhase::Began, {0, 0});
    scene->removeChild(n);
    touch(TouchPhase::Ended, {0, 0});
    EXPECT_EQ(heard, (std::vector<std::string>{"a:began"}));
    EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersForTarget(n));
}

TEST_F(TouchTest, TouchesArriveWhileTheDirectorIsPaused) {
    listenerNode("a", 1, true, true);
    Director::getInstance()->pause();
    tap({0, 0});
    // The two entries are the began and the ended of one tap.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(TouchTest, CustomEventsReachListenersByName) {
    int a = 0, b = 0;
    auto* d = Director::getInstance()->getEventDispatcher();
    d->addCustomEventListener("ShareDeHint", [&](void*) { ++a; });
    d->addCustomEventListener("other", [&](void*) { ++b; });
    d->dispatchCustomEvent("ShareDeHint");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    d->removeCustomEventListeners("ShareDeHint");
    d->dispatchCustomEvent("ShareDeHint");
    EXPECT_EQ(a, 1);
}

TEST_F(TouchTest, KeyEventsReachKeyboardListeners) {
    auto l = EventListenerKeyboard::create();
    // One entry for each release, true if the key was Back; comparing the whole vector pins both
    // the key and that it arrived once.
    std::vector<bool> events;
    l->onKeyReleased = [&](KeyCode k) { events.push_back(k == KeyCode::Back); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
    Director::getInstance()->getEventDispatcher()->dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(events, std::vector<bool>{true});
}
