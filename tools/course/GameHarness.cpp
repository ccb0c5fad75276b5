/*
 * Stands up the game's own layer, with its ring and wire, and uses it to measure how the ring
 * moves and at which heights it clears a given wire. A successful init comes first, as the other
 * queries read the layer and the figures it stores. For each wire the path is then setWire,
 * pointsNearRing for one scroll position, and safeBand on the points returned. These calls share
 * one live ring and wire: even the const queries move them and leave them where they were last
 * put.
 */
#include "course/GameHarness.h"

#include <algorithm>
#include <cmath>

#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "Platform/GameApp.h"

using namespace engine;

namespace {
// How far from the ring the wire's points are handed to the test: more than any reach.
const float kNearRing = 48;
// Safe bands are narrowed by this much at each end, so that every height inside passes the test.
const float kBandMargin = 1e-3f;
} // namespace

bool GameHarness::init(const std::string& courseFile, const std::string& levelsFile) {
    Director::resetInstance();
    Director* director = Director::getInstance();
    director->setView(View::create("harness", {640, 960}));
    director->setContentScaleFactor(2);
    director->getView()->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
    FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main_gameimage.plist")) {
        log("Harness: cannot load \"main_gameimage.plist\"");
        return false;
    }
    Level::clearLevels();
    Level::setTableFile(levelsFile);
    // Both file names are set before the layer is created, because create takes no paths.
    GameLayer::setCourseFile(courseFile);

    scene = create<Scene>();
    auto made = GameLayer::create();
    if (!scene || !made) {
        log("Harness: the game layer cannot be built");
        return false;
    }
    scene->addChild(made, 1, 1);
    layer = made;
    director->runWithScene(scene);
    director->mainLoop(0);

    PlayerObject* ring = getRing();
    screen = director->getWinSize();
    ringX = ring->getPositionX();
    startY = ring->getPositionY();
    wireY = getWire()->getPositionY();
    wireStartX = getWire()->getPositionX();
    frameTime = 1.0f / 60;
    scrollStep = layer->getScrollSpeed() * frameTime;
    const std::vector<Vec2>& c = ring->getCollisionPoints();
    // Taking the lower and upper centre by height makes the order of the two points irrelevant; as
    // offsets they hold for any ring height.
    lowerOffset = std::min(c[0].y, c[1].y) - startY;
    upperOffset = std::max(c[0].y, c[1].y) - startY;

    // The ring's own frame step, from a tap until its fall speed stops changing.
    std::vector<float> rises;
    ring->setSpeed(0);
    ring->jump();
    // The ring goes back to startY after each frame while its speed carries on, so each rise is
    // measured from the same height. The loop ends once a frame leaves the speed unchanged; the
    // first frame is exempt, and the count bounds a speed that never settles.
    for (int i = 0; i < 100000; ++i) {
        const float y = ring->getPositionY(), speed = ring->getSpeed();
        ring->update(frameTime);
        rises.push_back(ring->getPositionY() - y);
        speeds.push_back(ring->getSpeed());
        ring->setPositionY(startY);
        if (i > 0 && ring->getSpeed() == speed) break;
    }
    motion = RingMotion(std::move(rises));
    ring->setSpeed(0);
    ring->setPositionY(startY);
    return true;
}

GameHarness::~GameHarness() {
    layer = nullptr;
    scene.reset();
    Director::resetInstance();
}

PlayerObject* GameHarness::getRing() const { return layer ? layer->getPlayer() : nullptr; }
LineObject* GameHarness::getWire() const { return layer ? layer->getLine() : nullptr; }
float GameHarness::getCollisionRadius() const { return getRing()->getCollisionRadius(); }

float GameHarness::getReach(float lineWidth) const {
    // The test looks no further than this from a collision centre along the wire.
    const float r = getCollisionRadius();
    // With radius 3 and line width 2, across is 4 and the root is 5, to which the centre's
    // sideways offset is added.
    const float across = r + lineWidth * 0.5f;
    const std::vector<Vec2>& c = getRing()->getCollisionPoints();
    const float dx = std::fabs(c[0].x - ringX);
    return dx + std::sqrt(r * r + across * across);
}

void GameHarness::setWire(const std::vector<Vec2>& localPoints, float lineWidth) {
    LineObject* wire = getWire();
    wire->setLineWidth(lineWidth);
    wire->setPolylinePoints(localPoints);
}

std::vector<Vec2> GameHarness::pointsNearRing(float wireX) const {
    LineObject* wire = getWire();
    // The wire must be moved before its points are read, since they are compared with ringX.
    wire->setPositionX(wireX);
    const std::vector<Vec2>& all = wire->getPolylinePoints();
    size_t first = all.size(), last = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        // Segments are judged by both ends, so a long one spanning the window is kept: with ringX
        // at 100, one from 40 to 160 stays.
        if (all[i + 1].x < ringX - kNearRing || all[i].x > ringX + kNearRing) continue;
        first = std::min(first, i);
        last = std::max(last, i + 1);
    }
    if (first >= all.size()) return {};
    return std::vector<Vec2>(all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(last) + 1);
}

bool GameHarness::hits(const std::vector<Vec2>& points, float y) const {
    getRing()->setPositionY(y);
    return layer->checkCollision(points);
}

// Finds one safe height near the wire, walks up and down to the band's edges, then samples between
// them. Too few points or no safe start gives an empty set.
HeightSet GameHarness::safeBand(const std::vector<Vec2>& points) const {
    if (points.size() < 2) return {};
    // Start from the ring centred on the wire where it stands.
    float wireAtRing = points.front().y;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i].x <= ringX && ringX <= points[i + 1].x && points[i].x < points[i + 1].x) {
            const float t = (ringX - points[i].x) / (points[i + 1].x - points[i].x);
            wireAtRing = points[i].y + (points[i + 1].y - points[i].y) * t;
            break;
        }
    // Puts the wire midway between the collision centres: wire at 240 with offsets -30 and 20
    // gives 245, so the centres lie at 215 and 265.
    const float centre = wireAtRing - (lowerOffset + upperOffset) * 0.5f;
    const float span = upperOffset - lowerOffset;
    float seed = NAN;
    for (float d = 0; d <= span * 0.5f && std::isnan(seed); d += 0.25f) {
        if (!hits(points, centre + d))
            seed = centre + d;
        else if (!hits(points, centre - d))
            seed = centre - d;
    }
    if (std::isnan(seed)) return {};

    auto edge = [&](float step) {
        float safe = seed, unsafe = seed;
        // Whole steps bracket the edge, then halving narrows it; safe only takes heights that
        // passed. Without a hit in 200 steps both ends are equal and the halving changes nothing.
        for (int i = 1; i <= 200; ++i) {
            unsafe = seed + step * static_cast<float>(i);
            if (hits(points, unsafe)) break;
            safe = unsafe;
        }
        for (int i = 0; i < 24; ++i) {
            const float mid = (safe + unsafe) * 0.5f;
            (hits(points, mid) ? unsafe : safe) = mid;
        }
        return safe;
    };
    const float hi = edge(1.0f), lo = edge(-1.0f);
    // The band is one interval for any wire that runs left to right; make sure of it.
    // (Integer counters: a float stepped by a fraction drifts, and the count of steps with it.)
    for (int row = 0; lo + 0.5f * static_cast<float>(row) < hi; ++row)
        if (hits(points, lo + 0.5f * static_cast<float>(row))) {
            // A hit inside the band means the one-point steps jumped over an unsafe gap, so the
            // heights within one span of the seed are sampled finely and each run is added
            // separately.
            HeightSet scanned;
            float runStart = NAN;
            const long steps = std::lround(2 * span / 0.05f);
            for (long i = 0; i <= steps; ++i) {
                const float s = seed - span + 0.05f * static_cast<float>(i);
                const bool ok = !hits(points, s);
                if (ok && std::isnan(runStart)) runStart = s;
                if (!ok && !std::isnan(runStart)) {
                    // Samples passing from 240 to 245 are added as 240.05 to 245.
                    scanned.add(runStart + 0.05f, s - 0.05f);
                    runStart = NAN;
                }
            }
            return scanned;
        }
    return HeightSet::of(lo + kBandMargin, hi - kBandMargin);
}

void GameHarness::stepEngine(float dt) { Director::getInstance()->mainLoop(dt); }
