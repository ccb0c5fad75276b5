#include "Game/GameLayer.h"

#include <utility>

#include "Game/CourseLoader.h"
#include "Game/GameSceneInterface.h"
#include "Game/Object/BackgroundNode.h"
#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Utils/RandomHelper.h"
#include "Utils/SoundManager.h"
#include "Utils/VisibleRect.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {
std::string g_courseFile = "data/ring_levels.tmx";

const float kMetresPerSecond = 2;
const float kStartScrollSpeed = 120;
const float kBackgroundScrollSpeed = 30;
const float kFallbackLineWidth = 20;
// Pieces join the wire without an effect until the run is this far (2.5 s of running).
const float kFirstAnimatedDistance = 5;

void playSound(const char* file) { SoundManager::getInstance()->playSound(file, false, 1.0f, 0.0f, 1.0f); }

RefPtr<LineData> straightPiece(float length) {
    auto piece = LineData::create();
    piece->setPoints({{0, 0}, {length, 0}});
    return piece;
}

// The run opens with a jump higher than a level wire leaves room for, so the wire rises under
// the ring (which stands at the middle of the screen) and glides back down.
RefPtr<LineData> builtInStart(float width) {
    const float ring = width * 0.5f;
    auto piece = LineData::create();
    piece->setPoints({{0, 0}, {ring, 0}, {ring + 40, 20}, {ring + 100, 20}, {ring + 300, 0}, {width * 2.5f, 0}});
    return piece;
}
} // namespace

void GameLayer::setCourseFile(const std::string& fileName) { g_courseFile = fileName; }
const std::string& GameLayer::getCourseFile() { return g_courseFile; }

RefPtr<GameLayer> GameLayer::create() { return engine::create<GameLayer>(); }

bool GameLayer::init() {
    if (!Node::init()) return false;
    setContentSize(Director::getInstance()->getWinSize());

    auto input = InputLayer::create();
    if (!input) return false;
    addChild(input, kTagInput, kTagInput);
    input->setTouchEnabled(true);
    input->setTouchDelegate(this);

    initValues();
    initLevels();
    initObjects();
    return player != nullptr;
}

void GameLayer::initValues() {
    windowSize = Director::getInstance()->getWinSize();
    scrollSpeed = kStartScrollSpeed;
    distance = 0;
    isJumpRequested = false;
    isJumpEnabled = false;
}

void GameLayer::initLevels() {
    // Every run starts at the first row; the first lookup loads the table.
    Level::getCurrentLevel();
    Level::resetLevels();

    Course course;
    if (!loadCourse(g_courseFile, Director::getInstance()->getContentScaleFactor(), course)) {
        useBuiltInCourse();
        return;
    }
    startLine = course.start;
    level1Lines = std::move(course.level1);
    level2Lines = std::move(course.level2);
    level3Lines = std::move(course.level3);
    defaultLineWidth = course.defaultLineWidth;
    if (!(defaultLineWidth > 0)) {
        // A wire of no width could not be seen, yet it would still kill.
        log("Course %s: \"DefaultLineWidth\" is missing or not positive; the wire is %g wide",
            g_courseFile.c_str(), kFallbackLineWidth);
        defaultLineWidth = kFallbackLineWidth;
    }
}

void GameLayer::useBuiltInCourse() {
    // The loader has said what is wrong with the file. A plain straight wire keeps the game
    // playable rather than leaving the player on a broken screen.
    log("Course %s: refused; playing a straight built-in course", g_courseFile.c_str());
    startLine = builtInStart(windowSize.width);
    level1Lines = {straightPiece(windowSize.width * 0.5f)};
    level2Lines = {straightPiece(windowSize.width * 0.5f)};
    level3Lines = {straightPiece(windowSize.width * 0.5f)};
    defaultLineWidth = kFallbackLineWidth;
}

void GameLayer::initObjects() {
    if (auto background = BackgroundNode::createWithSpriteFrameName("main_back.png")) {
        background->setPosition(0, 0);
        background->setScrollSpeed(kBackgroundScrollSpeed);
        addChild(background, kTagBackground, kTagBackground);
    }

    auto mask = Sprite::createWithSpriteFrameName("game_player_1.png");
    if (mask) addChild(mask, kTagPlayerMask, kTagPlayerMask);

    auto ring = PlayerObject::create();
    if (!ring) {
        log("GameLayer: the ring cannot be made; is \"main_gameimage.plist\" loaded?");
        return;
    }
    ring->setPlayerMask(mask);
    ring->setPosition(VisibleRect::center());
    addChild(ring, kTagPlayer, kTagPlayer);
    if (mask) mask->setPosition(ring->getPosition());
    player = ring;

    auto wire = LineObject::create();
    wire->setPosition(0, VisibleRect::center().y);
    wire->setLineWidth(defaultLineWidth);
    addChild(wire, kTagLine, kTagLine);
    wire->setPolylinePoints(startLine->getPoints());
    line = wire;

    // The distance is 0 here, so this first random piece never animates.
    randomNewLine();
    line->addPolyline(nextLinePoints);
}

InputLayer* GameLayer::getInputLayer() const { return dynamic_cast<InputLayer*>(getChildByTag(kTagInput)); }

GameSceneInterface* GameLayer::getGameScene() const { return dynamic_cast<GameSceneInterface*>(getParent()); }

const std::vector<RefPtr<LineData>>& GameLayer::getLevelLines(int level) const {
    if (level == 2) return level2Lines;
    if (level == 3) return level3Lines;
    return level1Lines;
}

void GameLayer::gameStart() {
    scheduleUpdate();
    isJumpEnabled = true;
    isJumpRequested = true;
}

void GameLayer::gameEnd() {
    unscheduleUpdate();
    if (GameSceneInterface* scene = getGameScene()) scene->gameEnd(false);
}

void GameLayer::touchBegan(Vec2 location) {
    (void)location;
    if (isJumpEnabled) isJumpRequested = true;
}

void GameLayer::update(float dt) {
    if (!player || !line) return;

    if (auto* background = dynamic_cast<BackgroundNode*>(getChildByTag(kTagBackground))) background->update(dt);

    distance += kMetresPerSecond * dt;
    if (GameSceneInterface* scene = getGameScene()) scene->updateScore(static_cast<long long>(distance));

    if (isJumpRequested) {
        player->jump();
        isJumpRequested = false;
        playSound("SE_Jump.mp3");
    }
    player->update(dt);
    line->update(dt);

    const float step = scrollSpeed * dt;
    line->setPositionX(line->getPositionX() - step);

    // Trimming, extending and the collision test all look at the wire as it stood after the
    // move: a change made here shows in the next frame's test.
    // A copy, as trimming and extending change the wire's own list; kept to reuse its storage.
    framePoints = line->getPolylinePoints();
    const std::vector<Vec2>& points = framePoints;
    if (points.size() >= 2 && points[1].x < 0) line->removePointAtIndex(0);
    if (!points.empty() && points.back().x < windowSize.width + step) {
        randomNewLine();
        line->addPolyline(nextLinePoints);
    }

    if (checkCollision(points)) die();

    Level* next = Level::getNextLevel();
    if (next && distance >= next->getDistance()) Level::increaseLevel();
}

bool GameLayer::checkCollision(const std::vector<Vec2>& points) {
    const std::vector<Vec2>& world = player->getCollisionPoints();
    if (world.size() < 2 || points.empty()) return false;
    // The layer sits at the scene's origin, so this changes nothing unless it is moved.
    const Vec2 c[2] = {convertToNodeSpace(world[0]), convertToNodeSpace(world[1])};
    const float radius = player->getCollisionRadius();
    const float halfWidth = line->getLineWidth() * 0.5f;

    Vec2 contact;
    for (size_t i = 1; i < points.size(); ++i)
        for (const Vec2& centre : c)
            if (checkColiBetweenCircleAndSegment(centre, radius, points[i - 1], points[i], halfWidth, contact))
                return true;

    // Threaded means the wire runs between the two circles where the ring stands.
    Vec2 top = c[0], bottom = c[1];
    if (c[0].y < c[1].y) std::swap(top, bottom);
    const float x = player->getPositionX();
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec2& a = points[k];
        const Vec2& b = points[k + 1];
        if (!(a.x <= x && x <= b.x) || a.x == b.x) continue;
        const float t = (x - a.x) / (b.x - a.x);
        const float y = a.y + (b.y - a.y) * t;
        if (y > top.y || y < bottom.y) return true;
    }
    return false;
}

bool GameLayer::checkColiBetweenCircleAndSegment(const Vec2& centre, float radius, const Vec2& from, const Vec2& to,
                                                 float halfWidth, Vec2& contact) {
    const Vec2 v = centre - from;
    const Vec2 s = to - from;
    const float ss = s.dot(s);
    // A segment of no length has no direction: measure from its end.
    const Vec2 proj = ss > 0 ? s * (v.dot(s) / ss) : Vec2::zero();
    const Vec2 perp = v - proj;
    if (perp.lengthSquared() > halfWidth * halfWidth + radius * radius + 2 * radius * halfWidth) return false;
    // Only near the segment: inside the circle around its middle that reaches past its ends.
    const Vec2 mid = (from + to) * 0.5f;
    if ((centre - mid).lengthSquared() < ss / 4 + radius * radius) {
        contact = from + proj;
        return true;
    }
    return false;
}

void GameLayer::randomNewLine() {
    const std::vector<RefPtr<LineData>>* lists[3] = {&level1Lines, &level2Lines, &level3Lines};
    const std::vector<RefPtr<LineData>>* chosen = nullptr;

    if (Level* level = Level::getCurrentLevel()) {
        const int b1 = static_cast<int>(level->getLevel1Probability());
        const int b2 = static_cast<int>(level->getLevel2Probability() + static_cast<float>(b1));
        const int b3 = static_cast<int>(level->getLevel3Probability() + static_cast<float>(b2));
        if (b3 >= 1) {
            const int r = b3 > 1 ? RandomHelper::getRandInt(0, b3 - 1) : 0;
            chosen = r < b1 ? lists[0] : r < b2 ? lists[1] : lists[2];
        } else if (!reportedEmptyLevel) {
            reportedEmptyLevel = true;
            log("Level row %d: its weights add up to less than 1; pieces come from the first non-empty group",
                Level::getCurrentLevelIndex());
        }
    } else if (!reportedEmptyLevel) {
        reportedEmptyLevel = true;
        log("Level table: no rows; pieces come from the first non-empty group");
    }
    if (!chosen || chosen->empty()) {
        chosen = nullptr;
        for (auto* list : lists)
            if (!list->empty()) {
                chosen = list;
                break;
            }
    }
    if (!chosen) return;  // the course always has pieces; nothing to add otherwise

    const size_t index = chosen->size() <= 1 ? 0 : static_cast<size_t>(RandomHelper::getRandInt(0, static_cast<int>(chosen->size()) - 1));
    LineData* piece = (*chosen)[index];
    nextLinePoints = piece->getPoints();

    if (distance > kFirstAnimatedDistance && line) {
        switch (piece->randomAnimationType()) {
        case 1:
            line->startScaling(piece->getMinScale(), piece->getMaxScale(), piece->getScaleUpTime(),
                               piece->getScaleDownTime(), piece->getScaleDelay());
            break;
        case 2:
            line->startBlinking(static_cast<int>(piece->getBlinkCount()), piece->getBlinkTime(),
                                piece->getBlinkDelay(), piece->getBlinkCanSee());
            break;
        default:
            break;
        }
    }
}

void GameLayer::die() {
    player->setIsAlive(false);
    player->die();
    line->appearIfNeeded();
    playSound("SE_Miss.mp3");
    addExplosion();
    gameEnd();
}

void GameLayer::addExplosion() {
    // A missing particle file is logged by the engine; the death goes on without the burst.
    auto explosion = ParticleSystem::create("particle_explosion.plist");
    if (!explosion) return;
    explosion->setPosition(player->getPosition());
    explosion->setAutoRemoveOnFinish(true);
    addChild(explosion, kTagExplosion, kTagExplosion);
}
