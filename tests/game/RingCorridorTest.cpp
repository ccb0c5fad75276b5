#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <string>

#include "Game/RingCorridor.h"

namespace {

HeightSet spans(std::initializer_list<std::pair<float, float>> list) {
    HeightSet s;
    for (auto [lo, hi] : list) s.add(lo, hi);
    return s;
}

std::vector<std::pair<float, float>> pairs(const HeightSet& s) {
    std::vector<std::pair<float, float>> out;
    for (const HeightSet::Span& span : s.getSpans()) out.emplace_back(span.lo, span.hi);
    return out;
}

using Pairs = std::vector<std::pair<float, float>>;

// The ring of the game: jump speed 212.5, gravity -540, falls no faster than 960, 60 frames a second.
RingMotion gameRing() { return RingMotion::fromPhysics(RingPhysics(), 1.0f / 60); }

}  // namespace

TEST(HeightSet, UnionsMergeTouchingAndOverlappingSpansAndKeepOrder) {
    EXPECT_EQ(pairs(spans({{5, 6}, {1, 2}, {3, 4}})), (Pairs{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(pairs(spans({{1, 3}, {2, 5}, {5, 6}})), (Pairs{{1, 6}}));
    EXPECT_EQ(pairs(spans({{1, 2}, {4, 5}, {0, 10}})), (Pairs{{0, 10}}));
    EXPECT_TRUE(spans({{3, 2}}).empty()) << "an upside-down span is nothing";
    HeightSet a = spans({{0, 1}, {4, 5}});
    a.unite(spans({{1, 4}}));
    EXPECT_EQ(pairs(a), (Pairs{{0, 5}}));
}

TEST(HeightSet, IntersectShiftContainAndCover) {
    const HeightSet a = spans({{0, 4}, {6, 10}});
    EXPECT_EQ(pairs(a.intersected(spans({{3, 7}}))), (Pairs{{3, 4}, {6, 7}}));
    EXPECT_TRUE(a.intersected(spans({{4.5f, 5.5f}})).empty());
    EXPECT_EQ(pairs(a.shifted(-1)), (Pairs{{-1, 3}, {5, 9}}));
    EXPECT_TRUE(a.contains(4));
    EXPECT_FALSE(a.contains(5));
    EXPECT_TRUE(a.covers(spans({{1, 2}, {7, 10}})));
    EXPECT_FALSE(a.covers(spans({{3, 7}})));
    EXPECT_TRUE(a.covers(spans({{3, 7}}), 2.01f)) << "a gap of 2 bridged";
    EXPECT_FALSE(a.covers(spans({{-0.5f, 1}})));
    EXPECT_TRUE(a.covers(spans({{-0.5f, 1}}), 0.5f));
    EXPECT_FLOAT_EQ(a.measure(), 8);
}

TEST(HeightSet, ClosingGapsOnlyAddsHeights) {
    HeightSet s = spans({{0, 0}, {0.3f, 0.3f}, {0.6f, 0.6f}, {2, 3}});
    const HeightSet before = s;
    s.closeGaps(0.5f);
    EXPECT_EQ(pairs(s), (Pairs{{0, 0.6f}, {2, 3}}));
    EXPECT_TRUE(s.covers(before));
}

TEST(RingMotion, ATapThrowsTheRingAboutFortyPointsAndTheFallIsClamped) {
    const RingMotion m = gameRing();
    float height = 0, peak = 0;
    int peakFrame = 0;
    for (int k = 1; k <= 60; ++k) {
        height += m.rise(k);
        if (height > peak) {
            peak = height;
            peakFrame = k;
        }
    }
    EXPECT_NEAR(peak, 40, 1);
    EXPECT_EQ(peakFrame, 23);
    EXPECT_FLOAT_EQ(m.rise(m.getMaxIndex()), -16);
    EXPECT_FLOAT_EQ(m.rise(m.getMaxIndex() + 50), -16) << "the clamped fall goes on";
    // Reading the phase back from an observed move.
    for (int k : {1, 7, 40, m.getMaxIndex()}) EXPECT_EQ(m.nearestIndex(m.rise(k)), k);
    EXPECT_EQ(m.nearestIndex(m.rise(3) + 0.01f), 3);
}

TEST(Corridor, HoversInABandWiderThanAHopButNotInANarrowerOne) {
    const RingMotion m = gameRing();
    // A hop spans about 40 points: a band of 60 can be held for ever, one of 35 for a hop at most.
    for (auto [width, holds] : {std::pair{60.0f, true}, std::pair{35.0f, false}}) {
        SCOPED_TRACE(width);
        Corridor c(m, std::vector<HeightSet>(300, HeightSet::of(0, width)));
        c.solve();
        EXPECT_EQ(!c.goodAfterTap(1).empty(), holds);
        EXPECT_EQ(!c.goodFrom(0, 30).empty(), holds);
    }
}

TEST(Corridor, AWayFoundFromAnyGoodHeightPlaysOutInsideTheBands) {
    const RingMotion m = gameRing();
    // A band that steps up by 30 points half way: the ring has to climb in time.
    std::vector<HeightSet> bands;
    for (int t = 0; t < 240; ++t) bands.push_back(t < 120 ? HeightSet::of(0, 60) : HeightSet::of(30, 90));
    Corridor c(m, bands);
    c.solve();
    const HeightSet start = c.goodFrom(0, 20);
    ASSERT_FALSE(start.empty());
    for (float y : {start.lowest(), (start.lowest() + start.highest()) / 2, start.highest()}) {
        SCOPED_TRACE(y);
        float h = y;
        int k = 20;
        for (int t = 0; t + 1 < c.getFrameCount(); ++t) {
            const bool tap = c.chooseTap(t, k, h);
            k = tap ? 1 : m.clampIndex(k + 1);
            h += m.rise(k);
            ASSERT_TRUE(bands[static_cast<size_t>(t + 1)].contains(h)) << "frame " << t + 1;
        }
    }
    // Heights outside the first band have no way at all.
    EXPECT_FALSE(start.contains(-1));
    EXPECT_FALSE(start.contains(61));
}

// solve() takes a quicker way for bands of one interval each; goodFrom(f, 1) works each frame out
// by the plain chain from the frames after it. Both must give the same floats on every frame, on
// corridors that hold, that narrow until nothing gets through, that break off, and that leave a
// tap good from heights in more than one span.
TEST(Corridor, TheSolvedSetsAreThePlainChainsExactly) {
    const RingMotion m = gameRing();
    struct Kind {
        const char* name;
        int frames;
        float minWidth, maxWidth, wander;  // band width range; drift of its middle per frame
        float emptyChance;                 // of a frame with no band at all
    };
    const Kind kinds[] = {
        {"wire-like", 91, 50, 80, 3, 0}, {"narrow", 91, 25, 45, 4, 0},    {"broken", 91, 40, 70, 3, 0.05f},
        {"steep", 91, 35, 60, 12, 0},    {"long", 300, 30, 75, 6, 0.01f},
    };
    int multiSpanFrames = 0;
    for (const Kind& kind : kinds) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
            std::mt19937 gen(seed);
            std::uniform_real_distribution<float> unit(0, 1);
            std::vector<HeightSet> bands;
            float middle = 240;
            for (int t = 0; t < kind.frames; ++t) {
                middle += (unit(gen) * 2 - 1) * kind.wander;
                const float width = kind.minWidth + unit(gen) * (kind.maxWidth - kind.minWidth);
                bands.push_back(unit(gen) < kind.emptyChance ? HeightSet()
                                                             : HeightSet::of(middle - width / 2, middle + width / 2));
            }
            Corridor c(m, bands);
            c.solve();
            for (int f = 0; f < c.getFrameCount(); ++f) {
                const Pairs solved = pairs(c.goodAfterTap(f));
                ASSERT_EQ(solved, pairs(c.goodFrom(f, 1))) << "frame " << f;
                if (solved.size() > 1) ++multiSpanFrames;
                // The quick lookups read the sets as contains() does, at their very ends too.
                std::vector<float> heights = {0, 240, 1000};
                for (const HeightSet* set : {&c.goodAfterTap(f), &c.getSafe(f)})
                    for (const HeightSet::Span& span : set->getSpans())
                        for (float end : {span.lo, span.hi})
                            for (float y : {std::nextafter(end, -INFINITY), end, std::nextafter(end, INFINITY)})
                                heights.push_back(y);
                for (float y : heights) {
                    ASSERT_EQ(c.bandContains(f, y), c.getSafe(f).contains(y)) << "frame " << f << " at " << y;
                    if (f == 0) continue;
                    // A ring at this height before the tap's rise.
                    const float before = y - m.rise(1);
                    ASSERT_EQ(c.tapWorks(f - 1, before), c.goodAfterTap(f).contains(before + m.rise(1)))
                        << "frame " << f << " at " << y;
                }
            }
        }
    }
    EXPECT_GT(multiSpanFrames, 0) << "no corridor reached sets of several spans";
}
