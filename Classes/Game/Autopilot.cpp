#include "Game/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "Game/GameLayer.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Screens/ClearLayer.h"
#include "Screens/TitleLayer.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

const char* const kScheduleKey = "autopilot";
const int kTouchId = 7;
// The stretch of wire around the ring that can touch it (more than its rims reach).
const float kNear = 30;
const int kMaxHorizon = 80;
// Frames after a plan that keep it instead of planning again.
const int kKeepPlanFor = 2;
// Frames between start taps while waiting for a run, and before pressing a screen's button.
const int kStartTapEvery = 40;
const int kTitleWait = 60, kResultWait = 150;

RefPtr<Autopilot> g_installed;

// How far the wire moved between two looks: the same points, shifted left.
float measureShift(const std::vector<Vec2>& before, const std::vector<Vec2>& now) {
    for (size_t j = 0; j + 1 < before.size() && j < 3; ++j)
        for (size_t i = 0; i + 1 < now.size() && i < 3; ++i) {
            const float d = before[j].x - now[i].x;
            if (!(d > 0 && d < 10) || before[j].y != now[i].y || before[j + 1].y != now[i + 1].y) continue;
            if (std::fabs((before[j + 1].x - now[i + 1].x) - d) < 1e-3f) return d;
        }
    return -1;
}

Vec2 screenMiddleOf(Node* n) {
    const Rect box = n->getBoundingBox();
    const Vec2 mid(box.getMidX(), box.getMidY());
    return n->getParent() ? n->getParent()->convertToWorldSpace(mid) : mid;
}

}  // namespace

// The best way on through a corridor for a player whose taps land a little early or late: the
// way whose narrowest window (the frames a tap may land in) leaves the most room either side.
// Windows are tried at their middle and a quarter in from each end. It keeps its working storage
// from one plan to the next.
class WindowPlanner {
public:
    struct Choice {
        int tapFrame = -1;  // frames from now
        int margin = 0;     // frames of room either side on the way, counting the tap's own
        int windowStart = -1, windowEnd = -1;
    };

    explicit WindowPlanner(const RingMotion& m) : m(m), scans(kMaxDepth), memo(kMemoSize) {}

    // From the state now (k-th frame after a tap, height y) with taps no sooner than `earliest`
    // frames from now; a window open now that opened `openedAt` frames from now (0 or less) is
    // measured from there.
    Choice first(const Corridor& corridor, int k, float y, int earliest, int openedAt) {
        c = &corridor;
        last = c->getFrameCount() - 1;
        ++generation;
        depth = 0;
        const Scan& scan = walk(0, k, y);
        Choice best;
        for (const Window& w : scan.windows) {
            if (w.end < earliest) continue;
            const int start = w.start <= earliest && openedAt >= 0 && openedAt <= w.start ? openedAt : w.start;
            const int end = w.end == last ? w.end + kFree : w.end;
            const Picks p = picks(std::max(start, earliest), std::min(end, w.end), start, end);
            for (int i = 0; i < p.n; ++i) {
                const int g = p.at[i];
                const int margin = std::min(g - start, end - g) + 1;
                const int v = std::min(margin, afterTap(g, scan.heightBefore(g) + m.rise(1)));
                if (v > best.margin) best = {g, v, w.start, w.end};
            }
        }
        return best;
    }

private:
    static constexpr int kFree = 16;  // room taken for a way that runs past what can be seen
    // Every tap after the first lies at least a frame later: the corridor's length bounds the depth.
    static constexpr int kMaxDepth = kMaxHorizon + 4;
    static constexpr size_t kMemoSize = 4096;
    struct Window {
        int start, end;
    };
    struct Scan {
        int from = 0;
        std::vector<float> heights;  // by frame from `from`
        std::vector<Window> windows;
        bool reachesEnd = false;
        float heightBefore(int tapFrame) const { return heights[static_cast<size_t>(tapFrame - 1 - from)]; }
    };
    struct Picks {
        int n = 0;
        int at[4] = {};
    };
    struct Memo {
        long long key = 0;
        unsigned generation = 0;
        int value = 0;
    };

    // The ring's fall from a state, and the frames along it in which a tap could land; the scan
    // of the current depth.
    const Scan& walk(int frame, int k, float y) {
        const Corridor::Flat flat = c->getFlat();
        if (!flat.bandLo)
            return walkBy(
                frame, k, y, [&](int t, float h) { return c->bandContains(t, h); },
                [&](int t, float h) { return c->tapWorks(t, h); });
        // The same lookups on the corridor's flat copies, read straight from its arrays.
        const float rise1 = c->getMotion().rise(1);
        return walkBy(
            frame, k, y, [&](int t, float h) { return flat.bandHas(static_cast<size_t>(t), h); },
            [&](int t, float h) {
                const size_t next = static_cast<size_t>(t) + 1;
                return flat.tapCount[next] > 1 ? c->tapWorks(t, h) : flat.tapSetHas(next, h + rise1);
            });
    }
    template <class InBand, class TapWorks>
    const Scan& walkBy(int frame, int k, float y, InBand inBand, TapWorks tapWorks) {
        Scan& s = scans[static_cast<size_t>(depth)];
        s.from = frame;
        s.heights.clear();
        s.windows.clear();
        s.reachesEnd = false;
        float h = y;
        for (int t = frame;; ++t) {
            if (t > frame && !inBand(t, h)) break;
            s.heights.push_back(h);
            if (t == last) {
                s.reachesEnd = true;
                break;
            }
            if (tapWorks(t, h)) {
                if (!s.windows.empty() && s.windows.back().end == t) {
                    s.windows.back().end = t + 1;
                } else {
                    s.windows.push_back({t + 1, t + 1});
                }
            }
            k = m.clampIndex(k + 1);
            h += m.rise(k);
        }
        return s;
    }

    static Picks picks(int lo, int hi, int start, int end) {
        Picks out;
        const int w = end - start + 1;
        for (int g : {start + (w - 1) / 2, start + w / 4, end - w / 4, lo})
            if (g >= lo && g <= hi && std::find(out.at, out.at + out.n, g) == out.at + out.n) out.at[out.n++] = g;
        return out;
    }

    // The memo's entry for a key, claimed if new; none when the table is crowded.
    Memo* entry(long long key, bool& found) {
        size_t i = static_cast<size_t>(static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull >> 52);
        for (int probe = 0; probe < 32; ++probe, i = (i + 1) % kMemoSize) {
            Memo& e = memo[i];
            if (e.generation != generation) {
                e = {key, generation, 0};
                found = false;
                return &e;
            }
            if (e.key == key) {
                found = true;
                return &e;
            }
        }
        return nullptr;
    }

    int afterTap(int frame, float y) {
        const long long key = (static_cast<long long>(frame) << 32) + std::llround(y * 2.0f);
        bool found = false;
        Memo* e = entry(key, found);
        if (found) return e->value;
        if (depth + 1 >= kMaxDepth) return 0;
        ++depth;
        const Scan& scan = walk(frame, 1, y);
        int best = scan.reachesEnd ? kFree : 0;
        for (const Window& w : scan.windows) {
            const int end = w.end == last ? w.end + kFree : w.end;
            const Picks p = picks(w.start, w.end, w.start, end);
            for (int i = 0; i < p.n; ++i) {
                const int g = p.at[i];
                const int margin = std::min(g - w.start, end - g) + 1;
                if (margin <= best) continue;
                best = std::max(best, std::min(margin, afterTap(g, scan.heightBefore(g) + m.rise(1))));
            }
        }
        --depth;
        // The entry may have been taken over while the table was crowded: look it up again.
        if (e && e->generation == generation && e->key == key) e->value = best;
        return best;
    }

    const RingMotion& m;
    const Corridor* c = nullptr;
    int last = 0;
    int depth = 0;
    unsigned generation = 0;
    std::vector<Scan> scans;
    std::vector<Memo> memo;
};

RefPtr<Autopilot> Autopilot::create(const AutopilotSkill& skill) { return engine::create<Autopilot>(skill); }

bool Autopilot::init(const AutopilotSkill& s) {
    if (!Node::init()) return false;
    skill = s;
    // The ring's feel, as a practised player knows it: the run's own rules.
    motion = RingMotion::fromPhysics(RingPhysics(), 1.0f / 60);
    corridor.setMotion(motion);
    planner = std::make_unique<WindowPlanner>(motion);
    bandCache.assign(kBandCacheSize, {});
    guessCache.assign(kBandCacheSize, {});
    noise.seed(skill.seed);
    rimRadius = RunRules::kCollisionRadius;
    reset();
    return true;
}

namespace {
int g_attachedCount = 0;
}

Autopilot::~Autopilot() {
    if (attached) detach();
}

bool Autopilot::getIsAnyAttached() { return g_attachedCount > 0; }

void Autopilot::attach() {
    // A director made afresh (tests do) has dropped the timer: attaching again brings it back.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (attached && scheduler->isScheduled(kScheduleKey, this)) return;
    scheduler->schedule([this](float) { playFrame(); }, this, 0, Scheduler::kRepeatForever, 0, kScheduleKey);
    if (!attached) ++g_attachedCount;
    attached = true;
}

void Autopilot::detach() {
    Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
    if (attached) --g_attachedCount;
    attached = false;
}

Autopilot* Autopilot::install(const AutopilotSkill& skill) {
    uninstall();
    g_installed = create(skill);
    g_installed->attach();
    return g_installed;
}

void Autopilot::uninstall() { g_installed.reset(); }

Autopilot* Autopilot::getInstalled() { return g_installed; }

void Autopilot::reset() {
    running = false;
    runFrame = 0;
    stillFrames = 0;
    idleFrames = 0;
    phase = 1;
    tapped = false;
    pendingTap = -1;
    windowStart = -1;
    keptAim = -1;
    keptFor = 0;
    lastHorizon = 0;
    wire.clear();
    guessCorner = guessEnd = Vec2();
    wireRunsRight = false;
    knownUpTo = 0;
    scrolled = 0;
    step = 2;
    lastSeen.clear();
    drawnWidth = 0;
    widthSeenAt = 0;
    restingWidth = 0;
    // Cached bands are keyed by run frame, which starts again.
    for (CachedBand& c : bandCache) c.key = -1;
    for (CachedBand& c : guessCache) c.key = -1;
}

void Autopilot::trace(const char* format, ...) const {
    if (!traceLine) return;
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    traceLine(buf);
}

void Autopilot::tap() {
    const Size win = Director::getInstance()->getWinSize();
    // Where a thumb rests: low in the middle, clear of the pause button.
    const Vec2 at(win.width * 0.5f, win.height * 0.2f);
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(TouchPhase::Began, kTouchId, at);
    events->dispatchTouch(TouchPhase::Ended, kTouchId, at);
    ++taps;
    tapped = true;
}

void Autopilot::playFrame() {
    Scene* scene = Director::getInstance()->getRunningScene();
    GameLayer* layer = nullptr;
    if (scene)
        for (Node* child : scene->getChildren())
            if ((layer = dynamic_cast<GameLayer*>(child))) break;
    if (layer != currentLayer) {
        // A new scene: a new run to start.
        reset();
        currentLayer = layer;
        if (layer && layer->getPlayer()) lastRingY = layer->getPlayer()->getPositionY();
    }
    if (!layer) {
        if (skill.playAgain) pressScreenButtons();
        return;
    }
    playRun(layer);
}

void Autopilot::pressScreenButtons() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    ++idleFrames;
    Node* button = nullptr;
    if (auto* title = dynamic_cast<TitleLayer*>(scene)) {
        if (idleFrames < kTitleWait) return;
        if (Node* menu = title->getChildByTag(TitleLayer::kTagMainMenu))
            button = menu->getChildByTag(TitleLayer::kTagStart);
    } else if (auto* result = dynamic_cast<ClearLayer*>(scene->getChildByTag(1))) {
        if (idleFrames < kResultWait) return;
        // The result screen's buttons, left to right: title, retry, share.
        Node* menu = result->getChildByTag(ClearLayer::kTagMenu);
        if (menu && menu->getChildren().size() >= 2) button = menu->getChildren()[1];
    }
    if (!button) return;
    idleFrames = 0;
    const Vec2 at = screenMiddleOf(button);
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(TouchPhase::Began, kTouchId, at);
    events->dispatchTouch(TouchPhase::Ended, kTouchId, at);
}

bool Autopilot::extendsTheSameBar() const {
    if (wire.size() < 2 || guessEnd.x <= guessCorner.x) return false;
    const Vec2 corner = wire[wire.size() - 2], along = wire.back() - corner, before = guessEnd - corner;
    const float kTolerance = 0.01f;
    if (std::fabs(corner.x - guessCorner.x) > kTolerance || std::fabs(corner.y - guessCorner.y) > kTolerance)
        return false;
    // The last look's end lies on the bar as seen now.
    const float cross = along.x * before.y - along.y * before.x;
    return cross * cross <= kTolerance * kTolerance * along.dot(along);
}

float Autopilot::widthAhead(int ahead) const {
    const float widest = restingWidth * skill.swellFactor;
    if (!(widest > drawnWidth) || !(skill.swellSeconds > 0)) return drawnWidth;
    const float perFrame = (widest - restingWidth) / (skill.swellSeconds * 60);
    // Counted from the last look: a hidden wire may have been swelling all along.
    const int since = runFrame - widthSeenAt;
    return std::min(widest, drawnWidth + perFrame * static_cast<float>(ahead + since));
}

bool Autopilot::hitsAt(const std::vector<Vec2>& points, float y, float halfWidth) const {
    const Vec2 circles[2] = {{ringX + rimShift, y + lowerRim}, {ringX + rimShift, y + upperRim}};
    return RunRules::hitsWire(points, circles, rimRadius, halfWidth, ringX);
}

bool Autopilot::bandFor(int ahead, HeightSet& band) {
    const float width = std::ceil(widthAhead(ahead) * 2) * 0.5f;
    const float halfWidth = width * 0.5f;
    const long key = (static_cast<long>(runFrame + ahead) << 8) + static_cast<long>(width * 2);
    const float shift = scrolled + static_cast<float>(ahead) * step;
    // Beyond what was seen the wire is guessed to run on as it went, less surely the further it
    // is: such frames are planned afresh each time something new is seen.
    const bool assumed = ringX + kNear + shift > knownUpTo - 1;
    CachedBand& cached = (assumed ? guessCache : bandCache)[static_cast<size_t>(runFrame + ahead) % kBandCacheSize];
    const unsigned generation = assumed ? guessGeneration : 0;
    // The further past what was seen, the less sure where the wire is: a guess only keeps the
    // ring out of states no wire could save.
    const float unsure = assumed ? 0.3f * std::max(0.0f, ringX + shift - knownUpTo) : 0;
    auto widened = [&](const CachedBand& safe) {
        band.clear();
        if (safe.found) band.add(safe.lo - unsure, safe.hi + unsure);
    };
    if (cached.key == key && cached.generation == generation) {
        widened(cached);
        return true;
    }
    if (wire.size() < 2) return false;

    // The remembered wire where it will stand then. Short of the edge of what was seen, the bar
    // cut by the edge is taken to run straight on, which judges it no more kindly than the real one.
    near.clear();
    bool cutBar = false;
    size_t from = 0;
    if (wireRunsRight && wire.size() > 2) {
        // Bars wholly left of the stretch (the last bar never) are skipped at once: their ends,
        // shifted alike, keep their order.
        const auto first = std::partition_point(wire.begin() + 1, wire.end() - 1,
                                                [&](const Vec2& p) { return p.x - shift < ringX - kNear; });
        from = static_cast<size_t>(first - wire.begin()) - 1;
    }
    for (size_t i = from; i + 1 < wire.size(); ++i) {
        const float a = wire[i].x - shift, b = wire[i + 1].x - shift;
        const bool last = i + 2 == wire.size();
        if (wireRunsRight && a > ringX + kNear) break;  // and so is every bar after it
        if ((b < ringX - kNear && !last) || a > ringX + kNear) continue;
        if (near.empty()) near.push_back({a, wire[i].y});
        Vec2 end(b, wire[i + 1].y);
        if (last && !assumed) {
            const Vec2 dir = end - near.back();
            const float len = dir.length();
            if (len > 0) end = end + dir * (200 / len);
            cutBar = true;
        }
        near.push_back(end);
        if (last && assumed) {
            // On along its last bar, no steeper than a descent can be followed or a climb kept up with.
            const float dx = b - a, slope = dx > 0 ? std::clamp((wire[i + 1].y - wire[i].y) / dx, -0.25f, 0.6f) : 0;
            near.push_back({end.x + 400, end.y + 400 * slope});
        }
    }
    if (near.size() < 2) return false;
    float wireY = 0;
    if (!RunRules::wireHeightAt(near, ringX, wireY)) return false;
    float lo = 0, hi = 0;
    CachedBand fresh;
    fresh.found = safeSpan(wireY, halfWidth, lo, hi);
    fresh.lo = lo + 0.01f;
    fresh.hi = hi - 0.01f;
    widened(fresh);
    // What the edge of the screen cut off may turn out kinder: look again next frame.
    if (!cutBar) {
        cached = fresh;
        cached.key = key;
        cached.generation = generation;
    }
    return true;
}

bool Autopilot::safeSpan(float wireY, float halfWidth, float& lo, float& hi) {
    // The game's test (RunRules::hitsWire) solved for the ring's height: the pass test keeps the
    // wire between the rims, and each bar takes out the heights at which either rim's circle
    // touches it.
    safeHeights.clear();
    float bottom = -INFINITY, top = INFINITY;
    for (size_t i = 0; i + 1 < near.size(); ++i) {
        const Vec2 a = near[i], b = near[i + 1];
        if (!(a.x <= ringX && ringX <= b.x) || a.x == b.x) continue;
        const float w = a.y + (b.y - a.y) * ((ringX - a.x) / (b.x - a.x));
        bottom = std::max(bottom, w - upperRim);
        top = std::min(top, w - lowerRim);
    }
    safeHeights.add(bottom, top);
    const float cx = ringX + rimShift, r = rimRadius, reach = rimRadius + halfWidth;
    for (size_t i = 0; i + 1 < near.size() && !safeHeights.empty(); ++i) {
        const Vec2 a = near[i], s = near[i + 1] - near[i], mid = (near[i] + near[i + 1]) * 0.5f;
        const float ss = s.dot(s);
        // Near the bar: inside the circle around its middle.
        const float q = ss / 4 + r * r - (cx - mid.x) * (cx - mid.x);
        if (!(q > 0) || !(ss > 0)) continue;
        float from = mid.y - std::sqrt(q), to = mid.y + std::sqrt(q);
        // Close to its line: |s x (centre - a)| <= reach |s|.
        const float along = s.y * (cx - a.x), room = reach * std::sqrt(ss);
        if (s.x != 0) {
            const float y1 = a.y + (along - room) / s.x, y2 = a.y + (along + room) / s.x;
            from = std::max(from, std::min(y1, y2));
            to = std::min(to, std::max(y1, y2));
        } else if (std::fabs(along) > room) {
            continue;
        }
        for (float rim : {lowerRim, upperRim}) safeHeights.remove(from - rim, to - rim);
    }

    // The interval the search from the middle finds first.
    const float centre = wireY - (lowerRim + upperRim) * 0.5f;
    const float span = upperRim - lowerRim;
    float seed = NAN;
    for (float d = 0; d <= span * 0.5f && std::isnan(seed); d += 0.5f) {
        if (safeHeights.contains(centre + d))
            seed = centre + d;
        else if (safeHeights.contains(centre - d))
            seed = centre - d;
    }
    bool found = false;
    if (!std::isnan(seed))
        for (const HeightSet::Span& sp : safeHeights.getSpans())
            if (sp.lo <= seed && seed <= sp.hi) {
                lo = sp.lo;
                hi = sp.hi;
                found = true;
            }
    // The test itself has the last word: where the two disagree (or nothing was found), search
    // with it.
    if (found && !hitsAt(near, lo + 0.01f, halfWidth) && !hitsAt(near, hi - 0.01f, halfWidth)) return true;
    return searchSpan(wireY, halfWidth, lo, hi);
}

bool Autopilot::searchSpan(float wireY, float halfWidth, float& lo, float& hi) const {
    const float centre = wireY - (lowerRim + upperRim) * 0.5f;
    const float span = upperRim - lowerRim;
    float seed = NAN;
    for (float d = 0; d <= span * 0.5f && std::isnan(seed); d += 0.5f) {
        if (!hitsAt(near, centre + d, halfWidth))
            seed = centre + d;
        else if (!hitsAt(near, centre - d, halfWidth))
            seed = centre - d;
    }
    if (std::isnan(seed)) return false;
    auto edge = [&](float dir) {
        float safe = seed, unsafe = seed;
        // Strides of 4 points (the band is one interval), then halving to a hundredth.
        for (int i = 1; i <= 30; ++i) {
            unsafe = seed + dir * 4 * static_cast<float>(i);
            if (hitsAt(near, unsafe, halfWidth)) break;
            safe = unsafe;
        }
        for (int i = 0; i < 9; ++i) {
            const float mid = (safe + unsafe) * 0.5f;
            (hitsAt(near, mid, halfWidth) ? unsafe : safe) = mid;
        }
        return safe;
    };
    hi = edge(1);
    lo = edge(-1);
    return true;
}

void Autopilot::playRun(GameLayer* layer) {
    PlayerObject* ring = layer->getPlayer();
    LineObject* line = layer->getLine();
    if (!ring || !line) return;
    const float y = ring->getPositionY();
    const Size win = Director::getInstance()->getWinSize();
    const bool visible = line->isVisible();
    ringX = ring->getPositionX();
    // The rims as drawn, from the ring's middle.
    const Size size = ring->getContentSize();
    const RingRims rims = RunRules::collisionPoints(size, rimRadius);
    lowerRim = rims.lower.y - size.height * 0.5f;
    upperRim = rims.upper.y - size.height * 0.5f;
    rimShift = rims.lower.x - size.width * 0.5f;
    seen.clear();
    if (visible) seen = line->getPolylinePoints();

    if (!running) {
        // Before the run the world stands still; the first frame of the run throws the ring up.
        if (idleFrames > 0 && y != lastRingY) {
            running = true;
            ++runs;
            phase = 1;
        } else {
            if (++idleFrames % kStartTapEvery == kStartTapEvery / 2) tap();
            tapped = false;
            lastRingY = y;
            lastSeen = seen;
            return;
        }
    } else {
        const bool worldStill = y == lastRingY && (!visible || seen == lastSeen);
        stillFrames = worldStill ? stillFrames + 1 : 0;
        // The world stands still after a death; nothing more to play in this scene.
        if (stillFrames >= 2) return;
        const float dy = y - lastRingY;
        phase = tapped ? 1 : motion.clampIndex(phase + 1);
        const int looked = motion.nearestIndex(dy);
        if (std::fabs(motion.rise(looked) - dy) < 0.01f) phase = looked;
    }
    ++runFrame;
    tapped = false;

    if (visible && !lastSeen.empty()) {
        const float measured = measureShift(lastSeen, seen);
        if (measured > 0) step = measured;
    }
    scrolled += step;
    // The remembered wire's coordinates stay bounded however long the run, as the world's do;
    // by a power of two, so exactly.
    if (scrolled >= RunRules::kOriginShift) {
        scrolled -= RunRules::kOriginShift;
        knownUpTo -= RunRules::kOriginShift;
        for (Vec2& p : wire) p.x -= RunRules::kOriginShift;
    }
    lastRingY = y;
    lastSeen = seen;

    if (visible) {
        // The wire up to the screen's right edge, cut there.
        wire.clear();
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].x <= win.width) {
                wire.push_back({seen[i].x + scrolled, seen[i].y});
                continue;
            }
            if (i > 0 && seen[i - 1].x < win.width) {
                const float t = (win.width - seen[i - 1].x) / (seen[i].x - seen[i - 1].x);
                wire.push_back({win.width + scrolled, seen[i - 1].y + (seen[i].y - seen[i - 1].y) * t});
            }
            break;
        }
        knownUpTo = win.width + scrolled;
        wireRunsRight = true;
        for (size_t i = 1; i < wire.size(); ++i) wireRunsRight = wireRunsRight && wire[i - 1].x <= wire[i].x;
        // Guesses past the edge run on along the last bar seen: they are kept while it is the same
        // bar (its end only moves on along it as more of it comes into view).
        if (!extendsTheSameBar()) ++guessGeneration;
        guessCorner = wire.size() >= 2 ? wire[wire.size() - 2] : Vec2();
        guessEnd = wire.empty() ? Vec2() : wire.back();
        drawnWidth = line->getLineWidth();
        widthSeenAt = runFrame;
        if (restingWidth == 0) restingWidth = drawnWidth;
    }

    if (pendingTap >= 0) {
        // A committed finger lands when it lands.
        if (pendingTap <= runFrame + 1) {
            pendingTap = -1;
            tap();
        }
        return;
    }

    const int earliest = 1 + skill.reactionFrames;
    if (keptAim >= 0 && keptFor > 0) {
        // The frames after a plan keep it: a tap it aimed at still lands in the frame aimed at.
        const long aim = keptAim;
        trace("frame %d: ring %.2f (phase %d): keeps the aim %ld", runFrame, y, phase, aim);
        if (--keptFor == 0 || aim <= runFrame + earliest) keptAim = -1;
        if (aim <= runFrame + earliest) commitTap(aim, visible);
        return;
    }

    int seenAhead = 0;
    corridor.setFrameCount(kMaxHorizon + 1);
    while (seenAhead <= kMaxHorizon && bandFor(seenAhead, corridor.safeAt(seenAhead))) ++seenAhead;
    corridor.setFrameCount(seenAhead);
    lastHorizon = seenAhead;
    auto fallback = [&] {
        // Too little seen to plan: keep the ring from falling through the wire.
        if (seenAhead == 0 || corridor.getSafe(0).empty()) return;
        const float middle = (corridor.getSafe(0).lowest() + corridor.getSafe(0).highest()) * 0.5f;
        if (motion.rise(phase + 1) < 0 && y < middle) tap();
    };
    if (seenAhead < 8) {
        trace("frame %d: ring %.2f, sees %d frames ahead: too few to plan", runFrame, y, seenAhead);
        fallback();
        return;
    }
    const HeightSet& now = corridor.getSafe(0);

    corridor.solve();
    const WindowPlanner::Choice choice =
        planner->first(corridor, phase, y, earliest, windowStart >= 0 ? static_cast<int>(windowStart - runFrame) : -1);
    if (choice.tapFrame < 0) {
        trace("frame %d: ring %.2f (phase %d, band %.2f..%.2f, width %g): no way on in %d frames", runFrame, y, phase,
              now.empty() ? 0 : now.lowest(), now.empty() ? 0 : now.highest(), drawnWidth, lastHorizon);
        windowStart = -1;
        fallback();
        return;
    }
    // A window open now keeps the start it had, so that its middle stays where it was.
    if (choice.windowStart <= earliest) {
        if (windowStart < 0) windowStart = runFrame + choice.windowStart;
    } else {
        windowStart = -1;
    }
    const long target = runFrame + choice.tapFrame;
    trace("frame %d: ring %.2f (phase %d, band %.2f..%.2f, width %g): window %d..%d, aim %ld (margin %d), sees %d",
          runFrame, y, phase, now.empty() ? 0 : now.lowest(), now.empty() ? 0 : now.highest(), drawnWidth,
          runFrame + choice.windowStart, runFrame + choice.windowEnd, target, choice.margin, lastHorizon);
    if (choice.tapFrame > earliest) {
        keptAim = target;
        keptFor = kKeepPlanFor;
        return;
    }
    commitTap(target, visible);
}

void Autopilot::commitTap(long target, bool visible) {
    windowStart = -1;
    long lands = target;
    if (skill.timingSpread > 0) {
        std::normal_distribution<float> spread(0, skill.timingSpread * (visible ? 1 : skill.blindSpreadFactor));
        lands += std::lround(spread(noise));
    }
    lands = std::max(lands, static_cast<long>(runFrame) + 1);
    if (lands == runFrame + 1)
        tap();
    else
        pendingTap = lands;
}

bool AutopilotSkill::named(const std::string& name, AutopilotSkill& out) {
    if (name.empty()) {
        out = {.playAgain = true};
        return true;
    }
    if (name == "clumsy") {
        out = clumsy();
        return true;
    }
    if (name == "steady") {
        out = steady();
        return true;
    }
    return false;
}
