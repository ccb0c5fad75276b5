#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Object/AnimationObject.h"

namespace {

struct Setup {
    float min, max, normal, upTime, downTime, delay, delayBeforeDone, current;
};

engine::RefPtr<AnimationObject> makeStarted(const Setup& s) {
    auto anim = AnimationObject::create();
    anim->setMinValue(s.min);
    anim->setMaxValue(s.max);
    anim->setNormalValue(s.normal);
    anim->setAnimationUpTime(s.upTime);
    anim->setAnimationDownTime(s.downTime);
    anim->setDelayTime(s.delay);
    anim->setDelayBeforeDone(s.delayBeforeDone);
    anim->setCurrentValue(s.current);
    anim->start();
    return anim;
}

// Values after each of `frames` updates.
std::vector<float> run(AnimationObject& anim, int frames, float dt) {
    std::vector<float> values;
    for (int i = 0; i < frames; ++i) {
        anim.update(dt);
        values.push_back(anim.getCurrentValue());
    }
    return values;
}

TEST(AnimationObject, CreatedIdleAndUpdateAfterDoneChangesNothing) {
    auto anim = AnimationObject::create();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->getIsDone());
    anim->setMaxValue(10);
    anim->setAnimationUpTime(1);
    anim->setCurrentValue(3);
    run(*anim, 5, 0.1f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 3);

    // Finished after a run: stays put on later frames too.
    anim = makeStarted({0, 10, 5, 1, 1, 0, 0, 0});
    anim->stop();
    run(*anim, 6, 0.1f);
    ASSERT_TRUE(anim->getIsDone());
    anim->setCurrentValue(7);
    run(*anim, 20, 0.1f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 7);
    EXPECT_TRUE(anim->getIsDone());
}

TEST(AnimationObject, CycleAtSixtyFramesPerSecondPausesOneFrameAtEachBound) {
    const float dt = 1.0f / 60;
    auto anim = makeStarted({0, 1, 0, 0.5f, 0.5f, 0, 0, 0});
    std::vector<float> v = run(*anim, 200, dt);

    // Rise by 1/30 per frame until clamped to exactly 1.
    size_t top = 0;
    while (top < v.size() && v[top] != 1.0f) ++top;
    ASSERT_LT(top, v.size());
    EXPECT_NEAR(static_cast<float>(top + 1), 30, 1) << "frames to the top";
    EXPECT_NEAR(v[0], 1.0f / 30, 1e-6);
    for (size_t i = 1; i < top; ++i) EXPECT_NEAR(v[i] - v[i - 1], 1.0f / 30, 1e-5) << i;

    // One frame of pause, then the fall starts.
    EXPECT_EQ(v[top + 1], 1.0f);
    EXPECT_NEAR(v[top + 2], 1 - 1.0f / 30, 1e-5);

    size_t bottom = top + 2;
    while (bottom < v.size() && v[bottom] != 0.0f) ++bottom;
    ASSERT_LT(bottom, v.size());
    EXPECT_NEAR(static_cast<float>(bottom - top), 30, 1) << "frames to the bottom";
    for (size_t i = top + 3; i < bottom; ++i) EXPECT_NEAR(v[i] - v[i - 1], -1.0f / 30, 1e-5) << i;
    EXPECT_EQ(v[bottom + 1], 0.0f);
    EXPECT_NEAR(v[bottom + 2], 1.0f / 30, 1e-5);
    EXPECT_FALSE(anim->getIsDone());
}

TEST(AnimationObject, StopWhileRisingBelowNormalSnapsWhenReachingIt) {
    auto anim = makeStarted({0, 10, 5, 1, 1, 0, 0, 0});
    run(*anim, 3, 0.15f);  // 4.5
    anim->stop();
    EXPECT_FALSE(anim->getIsDone());
    anim->update(0.15f);  // would be 6
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 5);
    EXPECT_TRUE(anim->getIsDone());
}

TEST(AnimationObject, StopWhileRisingAboveNormalWaitsForTheReturn) {
    // Speed 10 per second; normal 2, stop requested at 3 on the way up.
    auto anim = makeStarted({0, 4, 2, 0.4f, 0.4f, 0.25f, 0, 3});
    anim->stop();
    std::vector<float> v = run(*anim, 40, 0.125f);
    EXPECT_EQ(v[0], 4.0f);  // 4.25 clamped: over max, no settling on the way up
    EXPECT_EQ(v[1], 4.0f);  // the pause runs in full
    EXPECT_EQ(v[2], 4.0f);
    EXPECT_FLOAT_EQ(v[3], 2.75f);  // falling
    EXPECT_FLOAT_EQ(v[4], 2.0f);   // 1.5 would pass normal: snaps to it
    EXPECT_TRUE(anim->getIsDone());
    EXPECT_EQ(v.back(), 2.0f);
}

TEST(AnimationObject, SettlingWinsOverTheBoundInOneStep) {
    // From 8 a step of 3 passes both normal (9) and max (10).
    auto anim = makeStarted({0, 10, 9, 1, 1, 0, 0, 8});
    anim->stop();
    anim->update(0.3f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 9);
    EXPECT_TRUE(anim->getIsDone());

    // Same while falling: from 2 past normal 1 and min 0.
    anim = makeStarted({0, 10, 1, 0.1f, 1, 0, 0, 10});
    anim->update(0.1f);  // clamped at max, pause
    anim->update(0.1f);  // pause ends
    anim->setCurrentValue(2);
    anim->stop();
    anim->update(0.3f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 1);
    EXPECT_TRUE(anim->getIsDone());
}

TEST(AnimationObject, DelayBeforeDoneHoldsTheNormalValue) {
    auto anim = makeStarted({0, 10, 5, 1, 1, 0, 0.5f, 4});
    anim->stop();
    anim->update(0.125f);  // 5.25 -> settles
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 5);
    EXPECT_FALSE(anim->getIsDone());
    EXPECT_FALSE(anim->isDelayBeforeDone()) << "the settling frame itself";

    for (int frame = 1; frame <= 3; ++frame) {
        anim->update(0.125f);
        EXPECT_FALSE(anim->getIsDone()) << frame;
        EXPECT_TRUE(anim->isDelayBeforeDone()) << frame;
        EXPECT_FLOAT_EQ(anim->getCurrentValue(), 5);
    }
    anim->update(0.125f);  // 0.5 s of wait have run
    EXPECT_TRUE(anim->getIsDone());
    // The timer is reloaded with the (shorter) pause time, so this stays true.
    EXPECT_TRUE(anim->isDelayBeforeDone());
}

TEST(AnimationObject, StartAboveMaxClampsThenFalls) {
    auto anim = makeStarted({0, 1, 0, 1, 1, 0, 0, 5});
    std::vector<float> v = run(*anim, 3, 0.25f);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 0.75f);
}

TEST(AnimationObject, ZeroTimesMoveAtOnceWithoutNaN) {
    auto anim = makeStarted({0, 1, 0, 0, 0, 0, 0, 0});
    std::vector<float> v = run(*anim, 4, 1.0f / 60);
    EXPECT_EQ(v, (std::vector<float>{1, 1, 0, 0}));
    anim->update(0);  // a zero frame time must not turn inf into NaN
    EXPECT_FALSE(std::isnan(anim->getCurrentValue()));

    // An empty range with zero times stays where it is.
    anim = makeStarted({0, 0, 0, 0, 0, 0, 0, 0});
    run(*anim, 3, 1.0f / 60);
    EXPECT_EQ(anim->getCurrentValue(), 0.0f);
}

// The wire's width pulse: base 20, scales 0.5..1.5, one second each way.
TEST(AnimationObject, WidthPulseGoesUpDownAndBackToBase) {
    const float dt = 0.0625f;  // 1.25 points per frame
    auto anim = makeStarted({10, 30, 20, 1, 1, 0, 0, 20});
    std::vector<float> v = run(*anim, 9, dt);
    EXPECT_FLOAT_EQ(v[7], 30);  // 0.5 s to the top
    EXPECT_EQ(v[8], 30.0f);     // clamped
    v = run(*anim, 18, dt);
    EXPECT_EQ(v[0], 30.0f);  // one frame of pause
    EXPECT_FLOAT_EQ(v[1], 28.75f);
    EXPECT_FLOAT_EQ(v[16], 10);  // 1 s to the bottom
    EXPECT_EQ(v[17], 10.0f);
    anim->stop();
    v = run(*anim, 10, dt);
    EXPECT_EQ(v[0], 10.0f);         // pause
    EXPECT_FLOAT_EQ(v[1], 11.25f);  // rising back
    EXPECT_FLOAT_EQ(v[8], 20);      // settles on the base width
    EXPECT_TRUE(anim->getIsDone());
    EXPECT_EQ(v[9], 20.0f);
}

// The wire's blink cycle: 0 -> 1 in showTime, pause, -> 0 in hideTime, pause; on stop it settles
// on 0 and waits 0.5 s before done.
TEST(AnimationObject, BlinkCycleThenSettleAndFinalWait) {
    const float dt = 0.0625f;
    const float showTime = 0.25f, hideTime = 0.5f, blinkDuration = 0.5f;
    auto anim = makeStarted({0, 1, 0, showTime, hideTime, blinkDuration, 0.5f, 0});

    std::vector<float> v = run(*anim, 5, dt);
    EXPECT_EQ(v, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1}));
    v = run(*anim, 8, dt);  // 0.5 s pause at the top
    for (float x : v) EXPECT_EQ(x, 1.0f);
    v = run(*anim, 9, dt);
    EXPECT_FLOAT_EQ(v[0], 0.875f);
    EXPECT_EQ(v[7], 0.0f);
    EXPECT_EQ(v[8], 0.0f);
    run(*anim, 3, dt);  // into the pause at the bottom
    anim->stop();       // does not cut it short
    v = run(*anim, 5, dt);
    for (float x : v) EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(anim->isDelayBeforeDone());
    anim->update(dt);  // first rising step settles on 0
    EXPECT_EQ(anim->getCurrentValue(), 0.0f);
    EXPECT_FALSE(anim->getIsDone());

    int waitFrames = 0;
    while (!anim->getIsDone() && waitFrames < 100) {
        anim->update(dt);
        ++waitFrames;
        EXPECT_EQ(anim->getCurrentValue(), 0.0f);
    }
    EXPECT_EQ(waitFrames, 8);
}

TEST(AnimationObject, SpeedsAreFixedAtStart) {
    auto anim = makeStarted({0, 1, 0, 1, 1, 0, 0, 0});
    anim->setMaxValue(100);
    anim->setAnimationUpTime(0.01f);
    anim->update(0.25f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 0.25f);
    anim->start();  // restarts from the current value with the new speed
    anim->update(0.25f);
    EXPECT_FLOAT_EQ(anim->getCurrentValue(), 100);
}

}  // namespace
