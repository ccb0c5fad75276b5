#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Game/RunRules.h"

// The ring's way through the wire, worked on sets of heights rather than single states.
//
// Between taps the ring's motion is fixed: in the k-th frame after a tap it rises by rise(k),
// whatever its height. So a state is (frame, k, height), and for fixed frame and k the useful
// heights form a few intervals. Each frame the wire lets the ring live only in a band of heights
// (its safe set); sets are shifted by the rise and clipped by the bands, which answers "can the
// ring get through from here?" for a whole interval of heights at once. Heights are the ring's y
// in design points.

// Sorted, disjoint, closed intervals of heights.
class HeightSet {
public:
    struct Span {
        float lo, hi;
    };

    HeightSet() = default;
    static HeightSet of(float lo, float hi);

    bool empty() const { return spans.empty(); }
    // Keeps the storage, so that a set reused frame after frame stops allocating.
    void clear() { spans.clear(); }
    const std::vector<Span>& getSpans() const { return spans; }
    bool contains(float y) const {
        // Sets hold a few intervals: a walk beats a search.
        for (const Span& s : spans)
            if (y <= s.hi) return s.lo <= y;
        return false;
    }
    // Every height of o is in this set, or within tol of it.
    bool covers(const HeightSet& o, float tol = 0) const;
    bool covers(const Span& s) const {
        for (size_t i = spans.size(); i-- > 0;)
            if (spans[i].lo <= s.lo) return spans[i].hi >= s.hi;
        return false;
    }
    float measure() const;
    float lowest() const { return spans.front().lo; }
    float highest() const { return spans.back().hi; }

    void add(float lo, float hi) {
        if (!(lo <= hi)) return;
        // Sets are mostly built from the bottom up: past the last interval, or reaching into it.
        if (spans.empty() || lo > spans.back().hi) {
            spans.push_back({lo, hi});
        } else if (lo >= spans.back().lo) {
            if (hi > spans.back().hi) spans.back().hi = hi;
        } else {
            addBelow(lo, hi);
        }
    }
    // Takes the heights from lo to hi out of the set.
    void remove(float lo, float hi);
    void unite(const HeightSet& o);
    HeightSet shifted(float dy) const;
    HeightSet intersected(const HeightSet& o) const;
    // out = a ∩ (b shifted by dy), reusing out's storage.
    static void intersectShifted(const HeightSet& a, const HeightSet& b, float dy, HeightSet& out);
    // Fills the gaps narrower than gap: a little more than the set, in far fewer intervals.
    void closeGaps(float gap);

private:
    friend class Corridor;
    void addBelow(float lo, float hi);
    std::vector<Span> spans;
};

// The ring's rise per frame after a tap: rise(1) in the frame of the tap, rise(k) k - 1 frames
// later; from getMaxIndex() on the fall speed is clamped and the rise no longer changes.
class RingMotion {
public:
    RingMotion() = default;
    explicit RingMotion(std::vector<float> risesFromFirstFrame) : rises(std::move(risesFromFirstFrame)) {}
    RingMotion(std::vector<float> risesFromFirstFrame, std::vector<float> speedsFromFirstFrame)
        : rises(std::move(risesFromFirstFrame)), speeds(std::move(speedsFromFirstFrame)) {}
    // The motion of a ring with these settings at a fixed frame time, by the ring's own step.
    static RingMotion fromPhysics(const RingPhysics& physics, float dt);
    // Its speed in the k-th frame after a tap, as rise() counts them.
    float speedAt(int k) const { return speeds[static_cast<std::size_t>(clampIndex(k) - 1)]; }

    float rise(int k) const { return rises[static_cast<std::size_t>(clampIndex(k) - 1)]; }
    int getMaxIndex() const { return static_cast<int>(rises.size()); }
    int clampIndex(int k) const { return k < 1 ? 1 : k > getMaxIndex() ? getMaxIndex() : k; }
    // The index whose rise is nearest dy (an observed move), for reading a ring's phase.
    int nearestIndex(float dy) const;

private:
    std::vector<float> rises;
    std::vector<float> speeds;
};

// Safe bands for frames 0..n-1 of a stretch and what follows from them.
class Corridor {
public:
    Corridor() = default;
    Corridor(RingMotion motion, std::vector<HeightSet> safe);

    // For a corridor worked out again every frame: the motion once, then the frame count and
    // each frame's band in place, then solve(). Storage is kept from one use to the next.
    void setMotion(RingMotion m) {
        motion = std::move(m);
        chainDrop.clear();
        chainTapShift.clear();
    }
    void setFrameCount(int frames);
    HeightSet& safeAt(int frame) {
        flat = false;  // the band may change: the flat copies no longer hold
        return safe[static_cast<std::size_t>(frame)];
    }

    int getFrameCount() const { return frameCount; }
    const HeightSet& getSafe(int frame) const { return safe[static_cast<std::size_t>(frame)]; }
    const RingMotion& getMotion() const { return motion; }

    // Works out, for every frame, the heights from which a ring that has just tapped can live to
    // the last frame (any state alive in the last frame counts).
    void solve();
    // After solve(): heights at `frame` (after that frame's move and test) of a ring in the k-th
    // frame after a tap from which some taps reach the last frame alive.
    HeightSet goodFrom(int frame, int k) const;
    // Tapped in `frame` and can make it: the set solve() found.
    const HeightSet& goodAfterTap(int frame) const { return afterTap[static_cast<std::size_t>(frame)]; }

    // Whether tapping in frame f + 1 works for a ring at height y in frame f (k-th frame since a tap).
    bool tapWorks(int frame, float y) const {
        if (frame + 1 >= frameCount) return false;
        const size_t next = static_cast<size_t>(frame) + 1;
        const float landing = y + motion.rise(1);
        if (flat && tapCount[next] <= 1) return getFlat().tapSetHas(next, landing);
        return afterTap[next].contains(landing);
    }
    // After solve(), where every band and tap set is one span or none: their ends as arrays by
    // frame (an empty band as inf..-inf), and each tap set's span count (its ends hold where it
    // is 1). contains(y) on such a set is lo <= y && y <= hi. Null pointers where not solved so.
    struct Flat {
        const float *bandLo = nullptr, *bandHi = nullptr, *tapLo = nullptr, *tapHi = nullptr;
        const uint32_t* tapCount = nullptr;
        bool bandHas(size_t frame, float y) const { return y <= bandHi[frame] && bandLo[frame] <= y; }
        // For a tap set of one span or none (tapCount <= 1).
        bool tapSetHas(size_t frame, float y) const {
            return tapCount[frame] == 1 && y <= tapHi[frame] && tapLo[frame] <= y;
        }
    };
    Flat getFlat() const {
        if (!flat) return {};
        return {bandLo.data(), bandHi.data(), tapLo.data(), tapHi.data(), tapCount.data()};
    }
    // getSafe(frame).contains(y), quicker after solve().
    bool bandContains(int frame, float y) const {
        const size_t f = static_cast<size_t>(frame);
        return flat ? getFlat().bandHas(f, y) : safe[f].contains(y);
    }
    // A frame's choice for a ring in the set goodFrom(frame, k): true to tap in the next frame.
    // Prefers not tapping when both work.
    bool chooseTap(int frame, int k, float y) const;

private:
    void chainGood(int frame, int k, HeightSet& result) const;
    // solve() for bands of one interval each: chainGood's single-band chain with its sums looked
    // up and the bands read from flat arrays; the same float operations in the same order.
    void solveSingleBands();

    RingMotion motion;
    std::vector<HeightSet> safe;
    std::vector<HeightSet> afterTap;
    int frameCount = 0;
    bool solved = false;
    bool singleBands = false;  // every band one interval (or none), as a wire's bands are
    bool flat = false;         // solved by solveSingleBands: its flat arrays hold
    // Working sets of chainGood, kept for their storage.
    mutable HeightSet run, part, narrowed;
    // For a chain started by a tap, j frames on: its fall so far (the running sum of rises, as
    // chainGood adds them) and the shift that brings a tap in the next frame back to its start.
    std::vector<float> chainDrop, chainTapShift;
    // The bands' ends; an empty band as (inf, -inf), which clips every run to nothing.
    std::vector<float> bandLo, bandHi;
    // afterTap flat: each frame's span count, and its span where it has one.
    std::vector<float> tapLo, tapHi;
    std::vector<uint32_t> tapCount;
};
