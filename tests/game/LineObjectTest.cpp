#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Object/LineObject.h"
#include "WorldTestSupport.h"
#include "engine/render/NullTarget.h"
#include "engine/render/Renderer.h"

using namespace engine;
using Points = std::vector<Vec2>;

namespace {

class LineObjectTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        scene = Scene::create();
        wire = LineObject::create();
        ASSERT_TRUE(wire);
        scene->addChild(wire, 3, 3);
        runScene(scene);
        step();
    }
    // One frame of the game: the wire's own step, then the engine's (actions).
    void frame() {
        wire->update(1.0f / 60);
        step();
    }
    static size_t visibleCount(const auto& bars) {
        return std::count_if(bars.begin(), bars.end(), [](auto& b) { return b->isVisible(); });
    }
    RefPtr<Scene> scene;
    RefPtr<LineObject> wire;
};

TEST_F(LineObjectTest, BarsArePooledHiddenWhenUnusedAndReused) {
    wire->setPolylinePoints({{0, 0}, {50, 0}, {100, 20}, {150, 0}});
    ASSERT_EQ(wire->getCenterSprites().size(), 3u);
    ASSERT_EQ(wire->getOutlineSprites1().size(), 3u);
    ASSERT_EQ(wire->getOutlineSprites2().size(), 3u);
    const Sprite* third = wire->getCenterSprites()[2];
    const size_t children = wire->getChildrenCount();

    wire->setPolylinePoints({{0, 0}, {50, 0}, {100, 20}});
    EXPECT_EQ(wire->getCenterSprites().size(), 3u);
    EXPECT_EQ(visibleCount(wire->getCenterSprites()), 2u);
    EXPECT_EQ(visibleCount(wire->getOutlineSprites1()), 2u);
    EXPECT_EQ(visibleCount(wire->getOutlineSprites2()), 2u);

    wire->setPolylinePoints({{0, 0}, {50, 0}, {100, 20}, {150, 0}});
    EXPECT_EQ(wire->getCenterSprites()[2].get(), third);
    EXPECT_TRUE(third->isVisible());
    EXPECT_EQ(wire->getChildrenCount(), children) << "no bar made twice";
}

TEST_F(LineObjectTest, OnePointDrawsNoBarAndThreeDots) {
    wire->setPolylinePoints({{10, 10}, {60, 10}});
    wire->setPolylinePoints({{10, 10}});
    EXPECT_EQ(visibleCount(wire->getCenterSprites()), 0u);
    EXPECT_EQ(wire->getLowerDots()->getDotCount(), 2u);
    EXPECT_EQ(wire->getUpperDots()->getDotCount(), 1u);
}

TEST_F(LineObjectTest, BarsLieAlongTheirSegmentsAtTheLineWidth) {
    wire->setPolylinePoints({{0, 0}, {100, 0}, {200, 100}});
    const Sprite* flat = wire->getCenterSprites()[0];
    EXPECT_EQ(flat->getPosition(), Vec2(50, 0));
    EXPECT_EQ(flat->getRotation(), 0);
    EXPECT_EQ(flat->getContentSize(), Size(100, 15)) << "the centre is 5 narrower than the outline";
    const Scale9Sprite* outline = wire->getOutlineSprites1()[0];
    EXPECT_EQ(outline->getContentSize(), Size(100, 20));
    EXPECT_EQ(wire->getOutlineSprites2()[0]->getContentSize(), Size(100, 20));

    const Sprite* rising = wire->getCenterSprites()[1];
    EXPECT_EQ(rising->getPosition(), Vec2(150, 50));
    EXPECT_NEAR(rising->getRotation(), -45, 1e-4);
    EXPECT_NEAR(rising->getContentSize().width, 141.42136f, 1e-3);
    EXPECT_NEAR(wire->getOutlineSprites2()[1]->getRotation(), -45, 1e-4);
    EXPECT_EQ(wire->getLowerDots()->getDotCount(), 6u);
    EXPECT_EQ(wire->getUpperDots()->getDotCount(), 3u);
    // Outlines below the centre, dots closing the joints below and above everything.
    EXPECT_LT(outline->getLocalZOrder(), flat->getLocalZOrder());
    EXPECT_LT(wire->getLowerDots()->getLocalZOrder(), wire->getOutlineSprites2()[0]->getLocalZOrder());
    EXPECT_GT(wire->getUpperDots()->getLocalZOrder(), flat->getLocalZOrder());
}

// Segments in line are drawn as one bar over the run, with no dots inside it; the polyline the
// collision test reads keeps every point.
TEST_F(LineObjectTest, PointsInLineAreDrawnThroughByOneBar) {
    struct Case {
        const char* what;
        Points points;
        size_t bars, joints;
        float firstLength;
    };
    const Case cases[] = {
        {"a point in line", {{0, 0}, {20, 10}, {40, 20}, {60, 20}}, 2, 3, 44.72136f},
        {"two in a row", {{0, 0}, {10, 0}, {25, 0}, {40, 0}, {50, 10}}, 2, 3, 40},
        {"off the chord by a 100th of a point", {{0, 0}, {20, 0.01f}, {40, 0}}, 1, 2, 40},
        {"off by a 20th", {{0, 0}, {20, 0.05f}, {40, 0}}, 2, 3, 20.0000625f},
        {"turning back along the line", {{0, 0}, {40, 0}, {20, 0}}, 2, 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire->setPolylinePoints(c.points);
        EXPECT_EQ(wire->getLocalPoints(), c.points);
        EXPECT_EQ(visibleCount(wire->getCenterSprites()), c.bars);
        EXPECT_EQ(visibleCount(wire->getOutlineSprites1()), c.bars);
        EXPECT_EQ(visibleCount(wire->getOutlineSprites2()), c.bars);
        EXPECT_EQ(wire->getLowerDots()->getDotCount(), 2 * c.joints);
        EXPECT_EQ(wire->getUpperDots()->getDotCount(), c.joints);
        EXPECT_NEAR(wire->getOutlineSprites1()[0]->getContentSize().width, c.firstLength, 1e-4);
    }
    // The run's bar lies along its chord.
    wire->setPolylinePoints(cases[0].points);
    EXPECT_EQ(wire->getCenterSprites()[0]->getPosition(), Vec2(20, 10));
    EXPECT_NEAR(wire->getCenterSprites()[0]->getRotation(), -26.565051f, 1e-4);
    EXPECT_EQ(wire->getCenterSprites()[2]->getPosition(), Vec2(50, 20));
}

// Bars wholly off screen are left out of the frame; one whose middle is off screen but which
// crosses it is drawn, and every bar is visible again after the frame.
TEST_F(LineObjectTest, OnlyBarsOffScreenAreLeftOutOfAFrame) {
    NullTarget target({640, 960});
    Director::getInstance()->setRenderTarget(&target);
    wire->setPolylinePoints({{10, 100}, {60, 100}, {2000, 300}, {2100, 100}});
    struct Case {
        const char* what;
        Vec2 position;
        int triangles;
    };
    // On screen: two bars (three quads each: outlines and centre) and the two first joints
    // (three dots each); the last bar and joints are off to the right.
    const Case cases[] = {{"in place", {0, 0}, 2 * 6 + 2 * 6}, {"moved off screen", {0, 2000}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire->setPosition(c.position);
        step();
        EXPECT_EQ(Director::getInstance()->getRenderer()->getTriangleCount(), c.triangles);
        EXPECT_EQ(visibleCount(wire->getCenterSprites()), 3u);
        EXPECT_EQ(visibleCount(wire->getOutlineSprites1()), 3u);
        EXPECT_EQ(visibleCount(wire->getOutlineSprites2()), 3u);
    }
    Director::getInstance()->setRenderTarget(nullptr);
}

// The wire draws its bars itself, without a visit each; what it queues must be what visiting
// every child in its sorted order queues, whatever was done to the children: bars shown or
// hidden by hand, a bar moved to another z-order, a child of someone else's, a bar with a child,
// tints and fades.
TEST_F(LineObjectTest, TheWireQueuesWhatVisitingEachChildQueues) {
    struct Case {
        const char* what;
        void (*change)(LineObject& wire);
    };
    const Case cases[] = {
        {"as laid out", [](LineObject&) {}},
        {"a spare bar shown by hand", [](LineObject& w) { w.getOutlineSprites1()[4]->setVisible(true); }},
        {"a bar hidden by hand", [](LineObject& w) { w.getCenterSprites()[0]->setVisible(false); }},
        {"a bar moved up", [](LineObject& w) { w.getOutlineSprites2()[1]->setLocalZOrder(9); }},
        {"a bar moved below the dots", [](LineObject& w) { w.getCenterSprites()[1]->setLocalZOrder(-1); }},
        {"another child", [](LineObject& w) { w.addChild(Sprite::create("main_line_center.png"), 2); }},
        {"a bar with a child", [](LineObject& w) { w.getCenterSprites()[1]->addChild(DrawNode::create()); }},
        {"a tinted bar",
         [](LineObject& w) {
             w.getOutlineSprites1()[0]->setColor({200, 100, 50});
         }},
        {"a faded bar", [](LineObject& w) { w.getCenterSprites()[2]->setOpacity(100); }},
        {"a faded wire", [](LineObject& w) { w.setOpacity(128); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire = LineObject::create();
        scene->addChild(wire);
        // Five bars, then four: the fifth is a spare, hidden; the third runs off screen, and the
        // fourth is wholly off it.
        wire->setPolylinePoints({{10, 100}, {60, 120}, {110, 100}, {400, 300}, {3000, 300}, {3100, 100}});
        wire->setPolylinePoints({{10, 100}, {60, 120}, {110, 100}, {400, 300}, {3000, 300}});
        c.change(*wire);
        auto queued = [&](bool byVisits) {
            Renderer renderer;
            renderer.setCullRect(Rect(0, 0, 320, 480));
            renderer.beginFrame();
            if (byVisits)
                wire->Node::visit(renderer, VisitState{});
            else
                wire->visit(renderer, VisitState{});
            return renderer.frameDigest();
        };
        const uint64_t byVisits = queued(true);
        Renderer empty;
        empty.beginFrame();
        ASSERT_NE(byVisits, empty.frameDigest());
        EXPECT_EQ(queued(false), byVisits);
        EXPECT_EQ(queued(false), byVisits) << "a second frame, the children's order known";
        wire->removeFromParent();
    }
}

// Dropping the wire's first point keeps the later runs' layout instead of working it out again;
// after every drop the wire must draw as a wire laid out afresh from its points: first bars on
// their own and in runs, a bar of no length, turns, a new width laid out before a drop or at it.
TEST_F(LineObjectTest, DroppingTheFirstPointDrawsAsLayingOutAfresh) {
    const std::vector<Points> wires = {
        {{0, 100}, {40, 120}, {80, 100}, {120, 140}, {160, 100}},
        {{0, 100}, {20, 110}, {40, 120}, {60, 130}, {100, 100}, {120, 90}, {140, 80}},  // runs in line
        {{0, 100}, {30, 100}, {60, 100}, {90, 130}, {120, 100}},                        // a run first
        {{0, 100}, {50, 100}, {50, 100}, {80, 120}, {110, 100}},                        // a bar of no length
        {{0, 100}, {60, 100}, {30, 140}, {90, 160}, {120, 100}},                        // turning back
    };
    auto queued = [](LineObject& w) {
        Renderer renderer;
        renderer.setCullRect(Rect(0, 0, 320, 480));
        renderer.beginFrame();
        w.visit(renderer, VisitState{});
        return renderer.frameDigest();
    };
    for (size_t n = 0; n < wires.size(); ++n) {
        SCOPED_TRACE("wire " + std::to_string(n));
        wire->setPolylinePoints(wires[n]);
        for (int drop = 0; wire->getLocalPoints().size() > 2; ++drop) {
            if (drop == 1) {
                wire->setLineWidth(31);
                wire->updateLineWidth();
            }
            if (drop == 2) wire->setLineWidth(12);  // laid out at the drop
            wire->removePointAtIndex(0);
            auto fresh = LineObject::create();
            scene->addChild(fresh);
            fresh->setLineWidth(wire->getLineWidth());
            fresh->setPolylinePoints(wire->getLocalPoints());
            EXPECT_EQ(queued(*wire), queued(*fresh)) << "after " << drop + 1 << " drops";
            EXPECT_EQ(wire->getLowerDots()->getDotCount(), fresh->getLowerDots()->getDotCount());
            EXPECT_EQ(wire->getContentSize(), fresh->getContentSize());
            for (size_t i = 0; i + 1 < wire->getLocalPoints().size(); ++i) {
                EXPECT_EQ(wire->getCenterSprites()[i]->isVisible(), fresh->getCenterSprites()[i]->isVisible());
                if (!fresh->getCenterSprites()[i]->isVisible()) continue;
                EXPECT_EQ(wire->getOutlineSprites1()[i]->getContentSize(),
                          fresh->getOutlineSprites1()[i]->getContentSize());
                EXPECT_EQ(wire->getOutlineSprites2()[i]->getRotation(), fresh->getOutlineSprites2()[i]->getRotation());
            }
            fresh->removeFromParent();
        }
    }
}

TEST_F(LineObjectTest, PiecesAreAppendedShiftedToTheWiresEnd) {
    wire->setPolylinePoints({{0, 0}, {300, 10}});
    wire->addPolyline({{0, 0}, {40, -15}, {80, 0}});
    EXPECT_EQ(wire->getLocalPoints(), (Points{{0, 0}, {300, 10}, {340, -15}, {380, 0}}))
        << "only x is shifted, and the piece's origin is dropped";
    wire->addPolyline({{10, 5}, {20, 0}});
    EXPECT_EQ(wire->getLocalPoints().size(), 6u);
    EXPECT_EQ(wire->getLocalPoints()[4], Vec2(390, 5)) << "a first point off the origin is kept";
    EXPECT_EQ(wire->getContentSize(), Size(400, 25));

    wire->removePointAtIndex(0);
    EXPECT_EQ(wire->getLocalPoints().front(), Vec2(300, 10));
    EXPECT_EQ(visibleCount(wire->getCenterSprites()), 4u);
}

TEST_F(LineObjectTest, PointsAndBoundsComeBackInTheParentsCoordinates) {
    wire->setPolylinePoints({{0, 0}, {100, 20}, {200, -10}});
    wire->setPosition(-30, 240);
    EXPECT_EQ(wire->getPolylinePoints(), (Points{{-30, 240}, {70, 260}, {170, 230}}));
    EXPECT_EQ(wire->getBoundingBox(), Rect(-30, 230, 200, 30));
}

TEST_F(LineObjectTest, EqualConsecutivePointsAreReportedAndLaidOutAsAnEmptyBar) {
    wire->setPolylinePoints({{0, 0}, {50, 0}, {50, 0}, {80, 0}});
    EXPECT_TRUE(logged("Assert failed: ")) << "the engine's assertion line";
    EXPECT_TRUE(logged("must not equal"));
    EXPECT_EQ(wire->getCenterSprites()[1]->getContentSize().width, 0);
    EXPECT_EQ(wire->getCenterSprites()[1]->getRotation(), 0);
}

TEST_F(LineObjectTest, ABadIndexRemovesNothing) {
    wire->setPolylinePoints({{0, 0}, {50, 0}});
    wire->removePointAtIndex(2);
    wire->removePointAtIndex(-1);
    EXPECT_EQ(wire->getLocalPoints().size(), 2u);
    EXPECT_TRUE(logged("removePointAtIndex"));
}

TEST_F(LineObjectTest, WidthPulsesFrom20To30ThenTo10AndBack) {
    wire->setPolylinePoints({{0, 0}, {100, 0}});
    wire->startScaling(0.5f, 1.5f, 1, 1, 0);
    EXPECT_EQ(wire->getAnimation()->getMinValue(), 10);
    EXPECT_EQ(wire->getAnimation()->getMaxValue(), 30);
    std::vector<float> widths;
    for (int i = 0; i < 200; ++i) {
        frame();
        widths.push_back(wire->getLineWidth());
    }
    auto firstAt = [&](float w, size_t from = 0) {
        return std::find(widths.begin() + from, widths.end(), w) - widths.begin();
    };
    // 20 points per second both ways: 30 after half a second, 10 a second after that.
    const auto top = firstAt(30);
    EXPECT_NEAR(top, 30, 1);
    EXPECT_EQ(widths[top + 1], 30) << "one frame paused at the top";
    EXPECT_LT(widths[top + 2], 30);
    const auto bottom = firstAt(10, top);
    EXPECT_NEAR(bottom - top, 61, 1);
    EXPECT_EQ(widths[bottom + 1], 10);
    EXPECT_GT(widths[bottom + 2], 10);
    EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), 30);
    EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 10);
    // Every frame of the pulse lays the bars out anew.
    EXPECT_EQ(wire->getOutlineSprites1()[0]->getContentSize().height, widths.back());
}

TEST_F(LineObjectTest, BlinkShowsWhileRisingHidesAtTheTopAndReappearsAtTheBottom) {
    wire->setPolylinePoints({{0, 0}, {100, 0}});
    wire->startBlinking(2, 0.5f, 1, 1);
    std::vector<bool> shown;
    for (int i = 0; i < 300; ++i) {
        frame();
        shown.push_back(wire->isVisible());
    }
    auto all = [&](int from, int to, bool v) {
        return std::all_of(shown.begin() + from, shown.begin() + to, [&](bool s) { return s == v; });
    };
    EXPECT_TRUE(all(0, 59, true)) << "rising over 1 s, shown";
    EXPECT_FALSE(all(61, 91, true)) << "blinks at the top";
    EXPECT_FALSE(all(61, 91, false));
    EXPECT_TRUE(all(100, 150, false)) << "hidden while falling";
    EXPECT_TRUE(all(195, 240, true)) << "blinked at the bottom and shown again";
}

TEST_F(LineObjectTest, AQueuedBlinkWaitsUntilThePulseHasSettledOnTheBaseWidth) {
    wire->setPolylinePoints({{0, 0}, {100, 0}});
    wire->startScaling(0.5f, 1.5f, 1, 1, 0);
    for (int i = 0; i < 10; ++i) frame();  // rising above the base width
    wire->startBlinking(2, 0.5f, 1, 1);
    EXPECT_TRUE(wire->getIsScaling());
    EXPECT_TRUE(wire->getIsNextBlinking());
    int frames = 0;
    while (!wire->getIsBlinking() && frames < 600) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(wire->getIsBlinking());
    EXPECT_FALSE(wire->getIsScaling());
    EXPECT_EQ(wire->getLineWidth(), 20);
    // On up to 30 and a frame's pause: a stop above the base width is honoured only when the
    // width comes back down across it; then one frame for the swap.
    EXPECT_NEAR(frames, 20 + 1 + 30 + 1, 1);
    EXPECT_EQ(wire->getNextAnimation(), nullptr);
}

TEST_F(LineObjectTest, AStoppedBlinkReappearsAndWaitsHalfASecondBeforeTheNextEffect) {
    wire->setPolylinePoints({{0, 0}, {100, 0}});
    wire->startBlinking(2, 0.5f, 1, 1);
    for (int i = 0; i < 120; ++i) frame();  // falling, hidden
    ASSERT_FALSE(wire->isVisible());
    wire->startScaling(0.5f, 1.5f, 1, 1, 0);
    int settledAt = -1, frames = 0;
    while (!wire->getIsScaling() && frames < 600) {
        frame();
        ++frames;
        if (settledAt < 0 && wire->getAnimation()->getCurrentValue() == 0) settledAt = frames;
    }
    ASSERT_TRUE(wire->getIsScaling());
    EXPECT_GE(frames - settledAt, 30) << "the final wait of 0.5 s";
    EXPECT_EQ(wire->getLineWidth(), 20);
    // The last blink, begun when the value settled on 0, ends with the wire shown.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(wire->getActionByTag(LineObject::kBlinkActionTag), nullptr);
    EXPECT_TRUE(wire->isVisible());
}

TEST_F(LineObjectTest, ALaterCallReplacesTheQueuedEffect) {
    wire->startScaling(0.5f, 1.5f, 1, 1, 0);
    frame();
    wire->startBlinking(2, 0.5f, 1, 1);
    const AnimationObject* queued = wire->getNextAnimation();
    wire->startScaling(0.8f, 1.2f, 1, 1, 0);
    EXPECT_NE(wire->getNextAnimation(), queued);
    EXPECT_TRUE(wire->getIsNextScaling());
    EXPECT_FALSE(wire->getIsNextBlinking());
    EXPECT_EQ(wire->getNextAnimation()->getMaxValue(), 24);
}

TEST_F(LineObjectTest, AppearingDropsTheBlinkAndShowsTheWire) {
    wire->setPolylinePoints({{0, 0}, {100, 0}});
    wire->startBlinking(2, 0.5f, 1, 1);
    for (int i = 0; i < 70; ++i) frame();
    ASSERT_NE(wire->getActionByTag(LineObject::kBlinkActionTag), nullptr);
    wire->appearIfNeeded();
    EXPECT_TRUE(wire->isVisible());
    EXPECT_EQ(wire->getActionByTag(LineObject::kBlinkActionTag), nullptr);
    step(60);
    EXPECT_TRUE(wire->isVisible()) << "no hide left behind";
}

}  // namespace
