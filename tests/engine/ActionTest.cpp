/*
 * Drives timed actions frame by frame and checks what they leave on a node. The fixture gives each
 * test a running scene with one node; the test starts actions, moves time on with step and then
 * reads scale, colour, opacity or the number of running actions. A step is 1/60 s unless a length
 * is given, so the expected values follow from frames times length.
 */
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "support/EngineFixture.h"

using namespace engine;

class ActionTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene = Scene::create();
        runScene(scene);
        // The scene goes through its first frame before the node is added, so the frames a test
        // counts begin after it.
        step();
        node = Node::create();
        scene->addChild(node);
    }
    RefPtr<Scene> scene;
    RefPtr<Node> node;
};

TEST_F(ActionTest, IntervalReachesItsEndValueInTheFrameItsTimeElapses) {
    node->runAction(ScaleTo::create(0.8f, 2.0f));
    // 47 frames are about 0.783 s, just short of the end, so the action must still be running.
    step(47);
    EXPECT_LT(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(1);  // 48 frames of 1/60 s are 0.8 s
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionStartedDuringATickCountsFromTheNextFrame) {
    int fired = 0;
    long firedAt = -1;
    long frame = 0;
    node->scheduleOnce(
        [&](float) {
            node->runAction(Sequence::create({DelayTime::create(2.0f), CallFunc::create([&] {
                                                  ++fired;
                                                  firedAt = frame;
                                              })}));
        },
        0, "start");
    for (frame = 0; frame < 200; ++frame) step();
    EXPECT_EQ(fired, 1);
    // Frames 1 to 120 make up the two seconds. Were the starting tick counted too, this would be
    // 119.
    EXPECT_EQ(firedAt, 120);  // started in frame 0, two seconds later
}

TEST_F(ActionTest, DelayThenCallbackCallsExactlyOnceEvenWithALongFrame) {
    int calls = 0;
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })}));
    // One frame of 0.5 s passes the whole delay of 0.1 s; the ten frames after it would show a
    // second call.
    step(1, 0.5f);
    step(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, SequenceCarriesOvershootIntoTheNextAction) {
    node->runAction(Sequence::create({ScaleTo::create(0.5f, 2.0f), ScaleTo::create(0.5f, 1.0f)}));
    step(1, 0.75f);
    // The first action takes 0.5 s and leaves 0.25 s, half the way from 2 back to 1. Dropping the
    // overshoot would leave the scale at 2.
    EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-4);
}

TEST_F(ActionTest, TintFadeAndRepeatForever) {
    node->runAction(TintTo::create(0.2f, 100, 100, 100));
    node->runAction(FadeOut::create(0.5f));
    // 12 frames are 0.2 s, the end of the tint; 18 more make 0.5 s, the end of the fade running
    // beside it.
    step(12);
    EXPECT_EQ(node->getColor(), (Color3B{100, 100, 100}));
    step(18);
    EXPECT_EQ(node->getOpacity(), 0);

    auto pulse = Node::create();
    scene->addChild(pulse);
    pulse->runAction(
        RepeatForever::create(Sequence::create({ScaleTo::create(0.5f, 0.5f), ScaleTo::create(0.5f, 1.0f)})));
    step(30);
    EXPECT_FLOAT_EQ(pulse->getScaleX(), 0.5f);
    step(30);
    EXPECT_FLOAT_EQ(pulse->getScaleX(), 1.0f);
    step(15);
    EXPECT_NEAR(pulse->getScaleX(), 0.75f, 1e-3);  // the second round runs too
}

TEST_F(ActionTest, BlinkTogglesAndRestoresVisibility) {
    node->runAction(Blink::create(1.0f, 2));
    int hiddenFrames = 0;
    // 59 frames stop one short of the full second. Two blinks hide the node about half of that,
    // near 30 frames, and the bounds leave room for rounding at the edges.
    for (int i = 0; i < 59; ++i) {
        step();
        if (!node->isVisible()) ++hiddenFrames;
    }
    EXPECT_GT(hiddenFrames, 20);
    EXPECT_LT(hiddenFrames, 40);
    step();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, StopByTagStopsOnlyThatAction) {
    auto* a = node->runAction(ScaleTo::create(1, 3));
    a->setTag(7);
    node->runAction(FadeOut::create(1));
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, PausedDirectorFreezesActionsUpdatesAndTimers) {
    struct Counter : Node {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    RefPtr<Counter> c(new Counter());
    scene->addChild(c);
    c->scheduleUpdate();
    int timer = 0;
    // With interval 0 the timer fires each frame, so it keeps pace with the updates.
    c->schedule([&](float) { ++timer; }, 0, "t");
    node->runAction(ScaleTo::create(1, 2));
    step(3);
    Director::getInstance()->pause();
    float scale = node->getScaleX();
    step(30);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(timer, 3);
    EXPECT_EQ(node->getScaleX(), scale);
    Director::getInstance()->resume();
    step(1);
    EXPECT_EQ(c->updates, 4);
    EXPECT_GT(node->getScaleX(), scale);
}

TEST_F(ActionTest, NodesNotYetRunningHoldTheirActionsUntilTheyEnter) {
    auto later = Node::create();
    later->runAction(ScaleTo::create(0.1f, 4));
    // 20 frames are far more than the action's 0.1 s, yet without a parent nothing moves. Once the
    // node is added, 6 frames complete it, so its time starts only there.
    step(20);
    EXPECT_EQ(later->getScaleX(), 1.0f);
    scene->addChild(later);
    step(6);
    EXPECT_EQ(later->getScaleX(), 4.0f);
}
