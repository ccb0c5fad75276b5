/*
 * Drives an InputLayer with simulated touches and checks what reaches its two listeners, the touch
 * delegate and the run input. The fixture nests the layer in a world node inside a scene and wires
 * the start taps so that the scene's second game start sets the run going. From then on touches go
 * to the delegate, which logs each call as text, so a test can compare both content and order.
 * Tests of play call startRun first, since the opening two taps are spent on starting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input/InputLayer.h"
#include "Input/RunInput.h"
#include "Input/TouchDelegate.h"
#include "WorldTestSupport.h"

using namespace engine;
using Status = InputLayer::TouchStatus;

namespace {

std::string name(Status s) {
    switch (s) {
        case Status::TouchNone:
            return "none";
        case Status::TouchLeft:
            return "left";
        case Status::TouchRight:
            return "right";
    }
    // Reached only by a value outside the three cases, so a bad status shows up in a log as "?"
    // instead of matching an expected entry.
    return "?";
}

// The casts drop fractions, so (5.9,2) would read as (5,2); the tests stick to whole coordinates.
std::string pt(Vec2 p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; }

// All callbacks append to one vector, so the order between different kinds of call is checked too,
// not just the calls themselves.
class RecordingDelegate : public TouchDelegate {
public:
    void setTouchStatus(Status s) override { calls.push_back("set " + name(s)); }
    void changeTouchStatus(Status s) override { calls.push_back("change " + name(s)); }
    void changeTouchMoved(Vec2 d) override { calls.push_back("delta " + pt(d)); }
    void touchBegan(Vec2 p) override { calls.push_back("began " + pt(p)); }
    void touchMoved(Vec2 p) override { calls.push_back("moved " + pt(p)); }
    void touchEnded(Vec2 p) override { calls.push_back("ended " + pt(p)); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class InputLayerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene = RecordingGameScene::create();
        world = Node::create();
        input = InputLayer::create();
        ASSERT_TRUE(input);
        input->setTouchDelegate(&delegate);
        input->setRunInput(&run);
        // As the world does: start taps go to the scene, whose second one starts the run.
        run.setStartTapHandler([this] {
            scene->gameStart();
            // True means the tap was taken and may be counted off; the test with a handler
            // returning false sees the count stay at 2.
            return true;
        });
        // Runs from within the scene's start, so the run is already going when the second tap
        // returns.
        scene->onRunStart = [this] { run.setIsRunGoing(true); };
        world->addChild(input, 5, 5);
        scene->addChild(world, 1, 1);
        runScene(scene);
        step();
    }
    // Spends both start taps, then empties the log so that a test sees only its own touches. A
    // failed ASSERT here leaves this helper, not the test that called it.
    void startRun() {
        tap({10, 10});
        tap({10, 10});
        ASSERT_TRUE(input->isInGame());
        delegate.calls.clear();
    }
    RefPtr<RecordingGameScene> scene;
    RefPtr<Node> world;
    RefPtr<InputLayer> input;
    RecordingDelegate delegate;
    RunInput run;
};

TEST_F(InputLayerTest, FirstTwoReleasesAreStartTapsAndReachNoDelegate) {
    EXPECT_EQ(input->getStartTapsLeft(), 2);
    touch(TouchPhase::Began, {10, 10});
    EXPECT_EQ(scene->gameStarts, 0) << "a start tap counts at the release";
    touch(TouchPhase::Ended, {10, 10});
    EXPECT_EQ(scene->gameStarts, 1);
    // A far-off position on the second tap shows that a start tap counts wherever it lands.
    tap({300, 400});
    EXPECT_EQ(scene->gameStarts, 2);
    EXPECT_EQ(input->getStartTapsLeft(), 0);
    // The release that starts the run is not passed on as a touch of that run either.
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(input->isInGame());
}

TEST_F(InputLayerTest, NoStartTapIsUsedWhenNobodyTakesIt) {
    // A layer with no run input, and one whose run has nobody to start it (a world with no scene).
    RunInput untaken;
    // False says that nobody took the tap, so the layer must not count it off.
    untaken.setStartTapHandler([] { return false; });
    // The cast gives both list entries the same type; a bare nullptr beside a RunInput* would not
    // compile here.
    for (RunInput* given : {static_cast<RunInput*>(nullptr), &untaken}) {
        auto plain = Scene::create();
        auto parent = Node::create();
        auto lone = InputLayer::create();
        lone->setTouchDelegate(&delegate);
        lone->setRunInput(given);
        parent->addChild(lone, 5, 5);
        plain->addChild(parent);
        // Swaps out the fixture's scene so that the taps go to the lone layer; gameStarts staying
        // at 0 confirms that the first layer heard nothing.
        Director::getInstance()->replaceScene(plain);
        step();
        tap({10, 10});
        tap({10, 10});
        EXPECT_EQ(lone->getStartTapsLeft(), 2);
        EXPECT_EQ(scene->gameStarts, 0);
        EXPECT_FALSE(lone->isInGame());
        EXPECT_TRUE(delegate.calls.empty());
    }
}

TEST_F(InputLayerTest, ATapDuringTheRunReportsInOrder) {
    startRun();
    // 200 is beyond the middle at 160, hence right. The release reports its position first and
    // only then drops the status to none.
    tap({200, 50});
    EXPECT_EQ(delegate.calls,
              (Calls{"began (200,50)", "set right", "change right", "ended (200,50)", "set none", "change none"}));
    delegate.calls.clear();
    // Exactly on the middle of the 320-wide window counts as left.
    tap({160, 50});
    EXPECT_EQ(delegate.calls,
              (Calls{"began (160,50)", "set left", "change left", "ended (160,50)", "set none", "change none"}));
}

TEST_F(InputLayerTest, StatusIsReportedEveryEventButChangesOnlyOnce) {
    startRun();
    touch(TouchPhase::Began, {20, 50});
    // The finger stays in the left half, so the move repeats "set left" but adds no second "change
    // left".
    touch(TouchPhase::Moved, {30, 60});
    EXPECT_EQ(delegate.calls,
              (Calls{"began (20,50)", "set left", "change left", "moved (30,60)", "set left", "delta (0,0)"}));
    EXPECT_EQ(input->getTouchStatus(), Status::TouchLeft);
}

TEST_F(InputLayerTest, MovementIsMeasuredFromTheLastMoveEvenAcrossTouches) {
    startRun();
    touch(TouchPhase::Began, {20, 50});
    touch(TouchPhase::Moved, {30, 60});
    touch(TouchPhase::Moved, {35, 40});
    touch(TouchPhase::Ended, {35, 40});
    // A new touch does not reset the kept position: if it did, the next move would give (10,-10)
    // instead of 110-35 and 90-40, which is (75,50).
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {110, 90});
    Calls deltas;
    // Keeps only the delta entries; rfind with position 0 tests for a prefix.
    for (auto& c : delegate.calls)
        if (c.rfind("delta", 0) == 0) deltas.push_back(c);
    // The first move ever has nothing to measure from; the next touch's first move measures from
    // the previous touch's last move, since the position is kept across releases.
    EXPECT_EQ(deltas, (Calls{"delta (0,0)", "delta (5,-20)", "delta (75,50)"}));
    EXPECT_EQ(input->getLastMovedPos(), Vec2(110, 90));
}

TEST_F(InputLayerTest, TwoFingersReportTheHalfOfWhicheverMovedLast) {
    startRun();
    touch(TouchPhase::Began, {20, 50}, 0);
    touch(TouchPhase::Began, {300, 50}, 1);
    // Finger 0 takes the status back from finger 1: 20 gives left, 300 gives right, and this move
    // to 25 gives left again.
    touch(TouchPhase::Moved, {25, 50}, 0);
    touch(TouchPhase::Ended, {25, 50}, 0);
    Calls changes;
    for (auto& c : delegate.calls)
        if (c.rfind("change", 0) == 0) changes.push_back(c);
    // The first release reports no finger although the other one is still down.
    EXPECT_EQ(changes, (Calls{"change left", "change right", "change left", "change none"}));
}

TEST_F(InputLayerTest, InGameIsTestedAtEachEventNotPerTouch) {
    tap({10, 10});
    touch(TouchPhase::Began, {10, 10});  // before the run: not reported
    touch(TouchPhase::Ended, {10, 10});  // the second start tap: the run starts
    ASSERT_TRUE(scene->isGameStart);
    EXPECT_TRUE(delegate.calls.empty());
    touch(TouchPhase::Began, {200, 10});
    // Ending the run in the middle of a touch cuts off the rest of it: the move and the release go
    // unreported, so not even "set none" arrives.
    run.setIsRunGoing(false);  // the world's run ended
    touch(TouchPhase::Moved, {210, 10});
    touch(TouchPhase::Ended, {210, 10});
    EXPECT_EQ(delegate.calls, (Calls{"began (200,10)", "set right", "change right"}));
    EXPECT_EQ(scene->gameStarts, 2) << "start taps are never given back";
}

TEST_F(InputLayerTest, TouchEnablingRegistersOneListenerAtMost) {
    input->setTouchEnabled(true);
    input->setTouchEnabled(true);
    // One disable has to undo both enables. The layer was already listening before them, as the
    // other tests get touches without enabling anything.
    input->setTouchEnabled(false);
    // A second listener left behind would still deliver this release.
    tap({10, 10});
    EXPECT_EQ(scene->gameStarts, 0);
    // A repeated disable leaves nothing to make up for: a single enable is enough to hear the next
    // tap, and it is heard once, not twice.
    input->setTouchEnabled(false);
    input->setTouchEnabled(true);
    tap({10, 10});
    EXPECT_EQ(scene->gameStarts, 1);
}

TEST_F(InputLayerTest, WithoutADelegateOnlyTheLayersOwnStateMoves) {
    startRun();
    // Detached only after startRun, so the layer is in the game and tracks touches with nobody to
    // tell.
    input->setTouchDelegate(nullptr);
    touch(TouchPhase::Began, {250, 10});
    touch(TouchPhase::Moved, {260, 10});
    EXPECT_EQ(input->getTouchStatus(), Status::TouchRight);
    EXPECT_EQ(input->getLastMovedPos(), Vec2(260, 10));
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(InputLayerTest, ClaimsAndSwallowsEveryTouch) {
    // A listener behind the layer never hears a touch, in a run or not.
    int behind = 0;
    auto back = Node::create();
    // Order 0 puts this node behind the world, which has order 1, so its listener comes after the
    // layer's.
    scene->addChild(back, 0);
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*) {
        ++behind;
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, back);
    // Two start taps and then one during the run, so both states are covered.
    tap({10, 10});
    tap({10, 10});
    tap({10, 10});
    EXPECT_EQ(behind, 0);
}

}  // namespace
