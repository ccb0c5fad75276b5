#include "Game/GameLayer.h"

#include <cmath>
#include <utility>

#include "Game/CourseLoader.h"
#include "Game/GameSceneInterface.h"
#include "Game/Object/BackgroundNode.h"
#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Game/RunRules.h"
#include "Utils/RandomHelper.h"
#include "Utils/SoundManager.h"
#include "Utils/VisibleRect.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {
std::string g_courseFile = "data/ring_levels.tmx";

const float kBackgroundScrollSpeed = 30;
const float kFallbackLineWidth = 20;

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
}  // namespace

void GameLayer::setCourseFile(const std::string& fileName) { g_courseFile = fileName; }
const std::string& GameLayer::getCourseFile() { return g_courseFile; }

RefPtr<GameLayer> GameLayer::create() { return engine::create<GameLayer>(); }

RefPtr<GameLayer> GameLayer::createWithReplay(const Replay& replay) {
    return createWith<GameLayer>([&](GameLayer& layer) {
        layer.playback = replay;
        return layer.init();
    });
}

bool GameLayer::init() {
    if (!Node::init()) return false;
    setContentSize(Director::getInstance()->getWinSize());

    // The run's draws start here (the wire's first random piece is chosen below), from the
    // replay's seed or a fresh one.
    const uint64_t seed = playback ? playback->seed : RandomHelper::makeRunSeed();
    RandomHelper::seedRun(seed);
    record = Replay();
    record.seed = seed;
    record.courseDigest = Replay::currentCourseDigest();
    record.levelsDigest = Replay::currentLevelsDigest();
    record.rulesDigest = Replay::currentRulesDigest();
    const Size frame = Director::getInstance()->getFrameSize();
    record.screenWidth = static_cast<int>(frame.width);
    record.screenHeight = static_cast<int>(frame.height);
    // Room for a few minutes of taps, so that recording costs a playing frame no allocation.
    record.taps.reserve(2048);

    auto input = InputLayer::create();
    if (!input) return false;
    addChild(input, kTagInput, kTagInput);
    input->setTouchEnabled(true);
    input->setTouchDelegate(this);
    input->setRunInput(&this->input);
    // Start taps go to the scene, which dismisses the help and then starts the run.
    this->input.setStartTapHandler([this] {
        GameSceneInterface* scene = getGameScene();
        if (scene) scene->gameStart();
        return scene != nullptr;
    });

    initValues();
    initLevels();
    initObjects();
    return player != nullptr;
}

void GameLayer::initValues() {
    windowSize = Director::getInstance()->getWinSize();
    scrollSpeed = RunRules::kScrollSpeed;
    distance = RunDistance();
    input.clear();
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
        log("Course %s: \"DefaultLineWidth\" is missing or not positive; the wire is %g wide", g_courseFile.c_str(),
            kFallbackLineWidth);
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

GameSceneInterface* GameLayer::getGameScene() const {
    if (!sceneLookedAt || getParent() != sceneLookedAt) {
        sceneLookedAt = getParent();
        sceneFound = dynamic_cast<GameSceneInterface*>(getParent());
    }
    return sceneFound;
}

void GameLayer::onEnter() {
    sceneLookedAt = nullptr;
    Node::onEnter();
}

void GameLayer::onExit() {
    sceneLookedAt = nullptr;
    Node::onExit();
}

const std::vector<RefPtr<LineData>>& GameLayer::getLevelLines(int level) const {
    if (level == 2) return level2Lines;
    if (level == 3) return level3Lines;
    return level1Lines;
}

void GameLayer::gameStart() {
    scheduleUpdate();
    isJumpEnabled = true;
    input.setIsRunGoing(true);
    input.pressJump();  // the run's opening jump
}

void GameLayer::gameEnd() {
    unscheduleUpdate();
    input.setIsRunGoing(false);
    if (GameSceneInterface* scene = getGameScene()) scene->gameEnd(false);
}

void GameLayer::setDistance(float metres) {
    const double blocks = std::floor(metres / RunRules::kDistanceBlock);
    distance.blocks = static_cast<long long>(blocks) * static_cast<long long>(RunRules::kDistanceBlock);
    distance.part = static_cast<float>(metres - blocks * RunRules::kDistanceBlock);
}

void GameLayer::touchBegan(Vec2 location) {
    (void)location;
    // A replay plays its own taps.
    if (isJumpEnabled && !playback) input.pressJump();
}

void GameLayer::update(float dt) {
    if (!player || !line) return;

    if (auto* background = dynamic_cast<BackgroundNode*>(getChildByTag(kTagBackground))) background->update(dt);

    RunRules::addDistance(distance, RunRules::kMetresPerSecond * dt);
    if (GameSceneInterface* scene = getGameScene()) scene->updateScore(distance.getWholeMetres());

    if (playback && nextReplayTap < playback->taps.size() && playback->taps[nextReplayTap] == runStep) {
        input.pressJump();
        ++nextReplayTap;
    }
    if (input.takeJump()) {
        record.taps.push_back(runStep);
        player->jump();
        playSound("SE_Jump.mp3");
    }
    player->update(dt);
    line->update(dt);

    const float step = scrollSpeed * dt;
    line->setPositionX(line->getPositionX() - step);
    if (const float shift = RunRules::originShiftFor(line->getPositionX())) line->moveOrigin(shift);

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
    if (next && distance.getMetres() >= next->getDistance()) Level::increaseLevel();
    ++runStep;
}

bool GameLayer::checkCollision(const std::vector<Vec2>& points) {
    const std::vector<Vec2>& world = player->getCollisionPoints();
    if (world.size() < 2 || points.empty()) return false;
    // The layer sits at the scene's origin, so this changes nothing unless it is moved.
    const Vec2 circles[2] = {convertToNodeSpace(world[0]), convertToNodeSpace(world[1])};
    // Where the test found the touch (or where the wire crosses the ring's line) is marked at the death.
    return RunRules::hitsWire(points, circles, player->getCollisionRadius(), line->getLineWidth() * 0.5f,
                              player->getPositionX(), &contactPoint);
}

bool GameLayer::checkColiBetweenCircleAndSegment(const Vec2& centre, float radius, const Vec2& from, const Vec2& to,
                                                 float halfWidth, Vec2& contact) {
    return RunRules::checkColiBetweenCircleAndSegment(centre, radius, from, to, halfWidth, contact);
}

void GameLayer::randomNewLine() {
    const std::vector<RefPtr<LineData>>* lists[3] = {&level1Lines, &level2Lines, &level3Lines};
    const std::vector<RefPtr<LineData>>* chosen = nullptr;

    if (Level* level = Level::getCurrentLevel()) {
        const LevelBounds bounds = RunRules::levelBounds(level->getLevel1Probability(), level->getLevel2Probability(),
                                                         level->getLevel3Probability());
        if (bounds.b3 >= 1) {
            const int r = bounds.b3 > 1 ? RandomHelper::getRandInt(0, bounds.b3 - 1) : 0;
            chosen = lists[RunRules::groupForDraw(bounds, r)];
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

    const size_t index = chosen->size() <= 1
                             ? 0
                             : static_cast<size_t>(RandomHelper::getRandInt(0, static_cast<int>(chosen->size()) - 1));
    LineData* piece = (*chosen)[index];
    nextLinePoints = piece->getPoints();

    if (distance.getMetres() > RunRules::kFirstAnimatedDistance && line) {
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
    addContactMark();
    record.deathStep = runStep;
    record.distance = distance.getWholeMetres();
    gameEnd();
}

void GameLayer::addContactMark() {
    // Over the burst, where the test found the touch, so that the player sees the hit was real:
    // a small flat pin in the screens' colours (navy rim, coral, cream centre).
    auto mark = DrawNode::create();
    mark->drawDot({0, 0}, 7, {0x27 / 255.0f, 0x32 / 255.0f, 0x4A / 255.0f, 1});
    mark->drawDot({0, 0}, 5.5f, {0xF2 / 255.0f, 0x64 / 255.0f, 0x5A / 255.0f, 1});
    mark->drawDot({0, 0}, 2.5f, {0xFF / 255.0f, 0xF7 / 255.0f, 0xE6 / 255.0f, 1});
    mark->setPosition(contactPoint);
    addChild(mark, kTagContactMark, kTagContactMark);
}

void GameLayer::addExplosion() {
    // A missing particle file is logged by the engine; the death goes on without the burst.
    auto explosion = ParticleSystem::create("particle_explosion.plist");
    if (!explosion) return;
    explosion->setPosition(player->getPosition());
    explosion->setAutoRemoveOnFinish(true);
    addChild(explosion, kTagExplosion, kTagExplosion);
}
