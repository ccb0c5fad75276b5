/*
 * Works out for each frame the heights from which the ring can still reach the last one by tapping
 * or falling on. HeightSet does the arithmetic on ordered, separate spans, RingMotion lists the
 * rise of each frame after a tap, and Corridor combines them. solve goes from the last frame back
 * and fills afterTap, which the chains of earlier frames read. It has to run again after
 * setFrameCount; until then goodFrom gives an empty set. Where no frame has more than one band,
 * solve works on plain arrays and falls back on sets when a result splits.
 */
#include "Game/RingCorridor.h"

#include <algorithm>
#include <cmath>

HeightSet HeightSet::of(float lo, float hi) {
    HeightSet s;
    s.add(lo, hi);
    return s;
}

// True when each span of o lies in this set, give or take tol; an empty o is covered. Both lists
// ascend, so i need not go back. With tol 0.5, {0-2, 2.5-4} covers 1-3.5, because the gap is
// bridged; with tol 0 the reach ends at 2 and the answer is false.
bool HeightSet::covers(const HeightSet& o, float tol) const {
    size_t i = 0;
    for (const Span& s : o.spans) {
        while (i < spans.size() && spans[i].hi + tol < s.lo) ++i;
        if (i == spans.size() || spans[i].lo - tol > s.lo) return false;
        // Bridge gaps no wider than tol.
        float reach = spans[i].hi;
        // The bridge is walked with its own index, since the next span of o may still begin within
        // spans[i].
        size_t j = i + 1;
        while (reach + tol < s.hi && j < spans.size() && spans[j].lo - tol <= reach) reach = spans[j++].hi;
        if (reach + tol < s.hi) return false;
    }
    return true;
}

float HeightSet::measure() const {
    float m = 0;
    for (const Span& s : spans) m += s.hi - s.lo;
    return m;
}

// Merges lo-hi with the spans it meets or touches and keeps the list ordered. Adding 3-6 to {1-3,
// 5-8, 10-12} first takes in 1-3, then 5-8, which moves hi to 8; 10 lies beyond that, so {1-8,
// 10-12} remains.
void HeightSet::addBelow(float lo, float hi) {
    auto it = std::lower_bound(spans.begin(), spans.end(), lo, [](const Span& s, float v) { return s.hi < v; });
    auto end = it;
    while (end != spans.end() && end->lo <= hi) {
        lo = std::min(lo, end->lo);
        hi = std::max(hi, end->hi);
        ++end;
    }
    // When nothing was met the erased range is empty, and the span is simply inserted at its
    // ordered place.
    it = spans.erase(it, end);
    spans.insert(it, Span{lo, hi});
}

// Takes out what lies between lo and hi but leaves the cut ends in the set: 3-5 out of {1-8} gives
// {1-3, 5-8}.
void HeightSet::remove(float lo, float hi) {
    // Written as a negation so that a NaN bound returns here too.
    if (!(lo <= hi)) return;
    for (size_t i = 0; i < spans.size(); ++i) {
        Span& s = spans[i];
        if (s.hi < lo || s.lo > hi) continue;
        if (s.lo < lo && s.hi > hi) {
            // Cut in two.
            const Span right{hi, s.hi};
            // Written before the insert, which may move the storage and leave s dangling.
            s.hi = lo;
            spans.insert(spans.begin() + static_cast<long>(i) + 1, right);
            return;
        }
        if (s.lo < lo) {
            s.hi = lo;
        } else if (s.hi > hi) {
            s.lo = hi;
        } else {
            spans.erase(spans.begin() + static_cast<long>(i));
            // Stays on the same index after the erase. At 0 the unsigned value wraps round and the
            // loop's ++i brings it back to 0.
            --i;
        }
    }
}

void HeightSet::unite(const HeightSet& o) {
    if (spans.empty()) {
        spans = o.spans;
        return;
    }
    for (const Span& s : o.spans) add(s.lo, s.hi);
}

HeightSet HeightSet::shifted(float dy) const {
    HeightSet r;
    r.spans.reserve(spans.size());
    for (const Span& s : spans) r.spans.push_back({s.lo + dy, s.hi + dy});
    return r;
}

// Walks both lists together and moves on from the span that ends first, since it cannot meet
// anything later in the other list. Spans that just touch, 1-3 and 3-5, give the single height 3.
HeightSet HeightSet::intersected(const HeightSet& o) const {
    HeightSet r;
    size_t i = 0, j = 0;
    while (i < spans.size() && j < o.spans.size()) {
        const float lo = std::max(spans[i].lo, o.spans[j].lo);
        const float hi = std::min(spans[i].hi, o.spans[j].hi);
        if (lo <= hi) r.spans.push_back({lo, hi});
        if (spans[i].hi < o.spans[j].hi)
            ++i;
        else
            ++j;
    }
    return r;
}

// The intersection of a with b moved by dy, without building the moved set. out is cleared before
// a and b are read, so it must be neither of them; its storage is reused.
void HeightSet::intersectShifted(const HeightSet& a, const HeightSet& b, float dy, HeightSet& out) {
    out.spans.clear();
    size_t i = 0, j = 0;
    while (i < a.spans.size() && j < b.spans.size()) {
        const float blo = b.spans[j].lo + dy, bhi = b.spans[j].hi + dy;
        const float lo = std::max(a.spans[i].lo, blo);
        const float hi = std::min(a.spans[i].hi, bhi);
        if (lo <= hi) out.spans.push_back({lo, hi});
        if (a.spans[i].hi < bhi)
            ++i;
        else
            ++j;
    }
}

// Compacts in place, with out as the last span kept. For a gap of 1, {0-1, 1.5-2, 4-5} becomes
// {0-2, 4-5}; a gap of exactly that width stays open. The bridged heights were not in the set
// before.
void HeightSet::closeGaps(float gap) {
    if (spans.size() < 2) return;
    size_t out = 0;
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].lo - spans[out].hi < gap)
            spans[out].hi = std::max(spans[out].hi, spans[i].hi);
        else
            spans[++out] = spans[i];
    }
    spans.resize(out + 1);
}

// Steps the ring from a jump until its speed settles, noting the rise and the speed after each
// step. The first step is recorded even if it leaves the speed unchanged, so the lists are not
// empty.
RingMotion RingMotion::fromPhysics(const RingPhysics& physics, float dt) {
    std::vector<float> rises, speeds;
    float speed = physics.jumpSpeed;
    for (;;) {
        const float before = speed;
        const float rise = RunRules::stepRing(speed, physics, dt);
        // Once the speed is clamped the rise stays as it is.
        if (speed == before && !rises.empty()) break;
        rises.push_back(rise);
        speeds.push_back(speed);
        // Ends the loop for physics under which the speed does not settle.
        if (rises.size() > 100000) break;
    }
    return RingMotion(std::move(rises), std::move(speeds));
}

int RingMotion::nearestIndex(float dy) const {
    int best = 1;
    float bestError = INFINITY;
    for (int k = 1; k <= getMaxIndex(); ++k) {
        const float e = std::fabs(rise(k) - dy);
        // Strictly less, so of equally near rises the earliest index wins.
        if (e < bestError) {
            bestError = e;
            best = k;
        }
    }
    return best;
}

// The count comes from safe because bands has been moved from; safe must therefore be declared
// before frameCount, as members are initialised in declaration order.
Corridor::Corridor(RingMotion m, std::vector<HeightSet> bands)
    : motion(std::move(m)), safe(std::move(bands)), frameCount(static_cast<int>(safe.size())) {}

void Corridor::setFrameCount(int frames) {
    // Sets past the count keep their storage for later frames.
    if (safe.size() < static_cast<size_t>(frames)) safe.resize(static_cast<size_t>(frames));
    frameCount = frames;
    solved = false;
    flat = false;
}

// Collects the heights in frame, k steps after a tap, from which the last frame can be reached.
// Everything is kept as starting heights: a start y falls to y + offset by frame g, and a tap
// there brings it to y + offset + rise(1) in the next. With offset -6 and rise(1) 5, a good span
// 100-120 there means starts of 101-121. afterTap must already be filled for the later frames.
void Corridor::chainGood(int frame, int k, HeightSet& result) const {
    const int last = frameCount - 1;
    result.clear();
    if (singleBands) {
        // The same chain as below, with the run kept as one interval.
        if (safe[static_cast<size_t>(frame)].empty()) return;
        float lo = safe[static_cast<size_t>(frame)].lowest(), hi = safe[static_cast<size_t>(frame)].highest();
        float offset = 0;
        for (int g = frame;; ++g) {
            // Whatever is left of the run has stayed within the bands to the end, so it is good
            // without another tap.
            if (g == last) {
                result.add(lo, hi);
                return;
            }
            const std::vector<HeightSet::Span>& next = afterTap[static_cast<size_t>(g) + 1].getSpans();
            const float dy = -(offset + motion.rise(1));
            for (const HeightSet::Span& s : next) result.add(std::max(lo, s.lo + dy), std::min(hi, s.hi + dy));
            if (!next.empty() && result.covers(HeightSet::Span{lo, hi})) return;
            offset += motion.rise(k + (g - frame) + 1);
            const HeightSet& band = safe[static_cast<size_t>(g) + 1];
            if (band.empty()) return;
            lo = std::max(lo, band.lowest() - offset);
            hi = std::min(hi, band.highest() - offset);
            if (lo > hi) return;
        }
    }
    // run, part and narrowed are scratch sets kept in the object although the method is const, so
    // calls on one Corridor must not overlap.
    run = safe[static_cast<size_t>(frame)];
    float offset = 0;  // the chain's height above its start
    for (int g = frame; !run.empty(); ++g) {
        if (g == last) {
            result.unite(run);
            break;
        }
        // Tap in the next frame...
        const HeightSet& next = afterTap[static_cast<size_t>(g) + 1];
        if (!next.empty()) {
            HeightSet::intersectShifted(run, next, -(offset + motion.rise(1)), part);
            result.unite(part);
            // Falling on only narrows the run: once all of it is good, no later frame adds to it.
            if (!part.empty() && result.covers(run)) break;
        }
        // ...or fall on.
        offset += motion.rise(k + (g - frame) + 1);
        HeightSet::intersectShifted(run, safe[static_cast<size_t>(g) + 1], -offset, narrowed);
        std::swap(run, narrowed);
    }
}

void Corridor::solve() {
    if (afterTap.size() < static_cast<size_t>(frameCount)) afterTap.resize(static_cast<size_t>(frameCount));
    // A frame without a band counts as single too; it just ends the chains that reach it.
    singleBands = true;
    for (int f = 0; f < frameCount; ++f)
        singleBands = singleBands && safe[static_cast<size_t>(f)].getSpans().size() <= 1;
    if (singleBands)
        solveSingleBands();
    else
        for (int f = frameCount - 1; f >= 0; --f) chainGood(f, 1, afterTap[static_cast<size_t>(f)]);
    solved = true;
    flat = singleBands;
}

void Corridor::solveSingleBands() {
    const size_t n = static_cast<size_t>(frameCount);
    // These tables depend on the motion alone, so they are rebuilt only for more frames than
    // before. Rises of 5, 4 and 3 give drops 0, 4, 7 and tap shifts -5, -9, -12.
    if (chainDrop.size() < n + 1) {
        chainDrop.resize(n + 1);
        chainTapShift.resize(n + 1);
        float offset = 0;
        for (size_t j = 0; j <= n; ++j) {
            chainDrop[j] = offset;
            chainTapShift[j] = -(offset + motion.rise(1));
            offset += motion.rise(1 + static_cast<int>(j) + 1);
        }
    }
    bandLo.resize(n);
    bandHi.resize(n);
    for (size_t f = 0; f < n; ++f) {
        const HeightSet& band = safe[f];
        // Reversed infinities stand for an empty band: any intersection with them leaves lo above
        // hi, which ends the chain without a special test.
        bandLo[f] = band.empty() ? INFINITY : band.lowest();
        bandHi[f] = band.empty() ? -INFINITY : band.highest();
    }
    tapLo.resize(n);
    tapHi.resize(n);
    tapCount.resize(n);
    const float* const drop = chainDrop.data();
    const float* const tapShift = chainTapShift.data();
    // The test comes before the decrement, so the body sees n - 1 down to 0 and the unsigned index
    // does not wrap inside it.
    for (size_t f = n; f-- > 0;) {
        float lo = bandLo[f], hi = bandHi[f];
        // Frame f + 1 + j, the j-th step of the chain, for j < steps; then the last frame.
        const size_t steps = n - 1 - f;
        const float* const nextLo = tapLo.data() + f + 1;
        const float* const nextHi = tapHi.data() + f + 1;
        const uint32_t* const nextCount = tapCount.data() + f + 1;
        const float* const bandNextLo = bandLo.data() + f + 1;
        const float* const bandNextHi = bandHi.data() + f + 1;
        // The chain's good heights, as one span (rlo, rhi) while they are one and every frame
        // read has at most one; a step that would end that is done again on the sets below.
        bool one = false, done = false, spill = false;
        float rlo = 0, rhi = 0;
        // HeightSet::add for a set of at most one span; false where it would make a second.
        auto addToOne = [&](float plo, float phi) {
            if (!(plo <= phi)) return true;
            if (!one) {
                rlo = plo;
                rhi = phi;
                one = true;
            } else if (plo > rhi) {
                return false;
            } else if (plo >= rlo) {
                if (phi > rhi) rhi = phi;
            } else if (phi >= rlo) {
                rlo = plo;
                rhi = std::max(phi, rhi);
            } else {
                return false;
            }
            return true;
        };
        size_t j = 0;
        for (; j < steps; ++j) {
            const uint32_t count = nextCount[j];
            if (count > 1) {
                spill = true;
                break;
            }
            if (count == 1) {
                if (!addToOne(std::max(lo, nextLo[j] + tapShift[j]), std::min(hi, nextHi[j] + tapShift[j]))) {
                    spill = true;
                    break;
                }
                // What is left of the run is already good, and later frames can only narrow it.
                if (one && rlo <= lo && rhi >= hi) {
                    done = true;
                    break;
                }
            }
            lo = std::max(lo, bandNextLo[j] - drop[j + 1]);
            hi = std::min(hi, bandNextHi[j] - drop[j + 1]);
            if (lo > hi) {
                done = true;
                break;
            }
        }
        // Neither flag set means the chain reached the last frame, so the heights left are good.
        // Here too they may form a second span.
        if (!done && !spill) spill = !addToOne(lo, hi);
        HeightSet& result = afterTap[f];
        result.spans.clear();
        if (one) result.spans.push_back({rlo, rhi});
        // The step that was refused has added nothing and lo and hi are still those of step j, so
        // the loop repeats it on the set. If the refusal came at the end, j equals steps and only
        // the final add is left.
        if (spill) {
            // chainGood's single-band chain from step j on.
            for (;; ++j) {
                if (j == steps) {
                    result.add(lo, hi);
                    break;
                }
                const std::vector<HeightSet::Span>& next = afterTap[f + 1 + j].getSpans();
                const float dy = tapShift[j];
                for (const HeightSet::Span& s : next) result.add(std::max(lo, s.lo + dy), std::min(hi, s.hi + dy));
                if (!next.empty() && result.covers(HeightSet::Span{lo, hi})) break;
                lo = std::max(lo, bandNextLo[j] - drop[j + 1]);
                hi = std::min(hi, bandNextHi[j] - drop[j + 1]);
                if (lo > hi) break;
            }
        }
        tapCount[f] = static_cast<uint32_t>(result.spans.size());
        // The bounds are stored for a single span alone; readers look at tapCount first and do not
        // use them for other counts.
        if (tapCount[f] == 1) {
            tapLo[f] = result.spans[0].lo;
            tapHi[f] = result.spans[0].hi;
        }
    }
}

HeightSet Corridor::goodFrom(int frame, int k) const {
    HeightSet good;
    if (solved && frame >= 0 && frame < frameCount) chainGood(frame, k, good);
    return good;
}

// Puts the tap off as long as it can: if falling on leads to a good height in the next frame, the
// answer is no, and otherwise it rests on whether a tap now works. In the last frame there is
// nothing left to tap for.
bool Corridor::chooseTap(int frame, int k, float y) const {
    if (frame + 1 >= getFrameCount()) return false;
    const int next = motion.clampIndex(k + 1);
    if (goodFrom(frame + 1, next).contains(y + motion.rise(k + 1))) return false;
    return tapWorks(frame, y);
}
