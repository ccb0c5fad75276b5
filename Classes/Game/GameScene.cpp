/*
 * Carries one run, live or replayed, from its start overlay to the result or title screen.
 * Building the scene sets up the score bar and the world, and a queued action then puts up the
 * overlay, which two calls of gameStart take down. From there the world reports distance through
 * updateScore and its death through gameEnd, which records the run and schedules gameClear. A
 * pause branches off a live run, and the player's choice comes back through the PauseDelegate
 * methods. isGameStart_ and isGameOver_ gate these steps, and children are looked up by tag at
 * each use because they may be absent.
 */
#include "GameScene.h"

#include <algorithm>
#include <cstdio>

#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameStore.h"
#include "Input/InputLayer.h"
#include "Platform/NativeBridge.h"
#include "Screens/ClearLayer.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Screens/PauseLayer.h"
#include "Screens/TitleLayer.h"
#include "Utils/GameViewHelper.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/SoundManager.h"
#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"

using namespace engine;

namespace {
const char* kFont = "fonts/Mirelo_Basic.ttf";

void buttonSound() { SoundManager::getInstance()->playSound("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f); }
}  // namespace

RefPtr<GameScene> GameScene::sceneWithGameMode(GameMode mode) { return createWithGameMode(mode); }

RefPtr<GameScene> GameScene::createWithGameMode(GameMode mode) {
    return createWith<GameScene>([&](GameScene& s) { return s.initWithGameMode(mode); });
}

RefPtr<GameScene> GameScene::createWithReplay(GameMode mode, const Replay& replay) {
    return createWith<GameScene>([&](GameScene& s) { return s.initWithGameMode(mode, &replay); });
}

// A non-null replay makes this a watched run. The scene keeps no flag of its own for that: later
// steps ask the game layer through getIsReplay.
bool GameScene::initWithGameMode(GameMode mode, const Replay* replay) {
    if (!Scene::init()) return false;
    mode_ = mode;
    score_ = 0;
    isGameStart_ = isGameOver_ = false;
    // Kept as the reference for onVisibleSizeChanged, which scales the world against this height
    // and not against the current one.
    runSize_ = Director::getInstance()->getWinSize();

    if (auto frame = Sprite::createWithSpriteFrameName("main_frame_score.png")) {
        frame->setAnchorPoint({1, 1});
        addChild(frame, kTagScoreFrame, kTagScoreFrame);
    }

    char text[32];
    // The first text has to be set here, because updateScore ignores a distance of 0 while score_
    // is 0.
    std::snprintf(text, sizeof text, "0%s", "m");
    auto label = Label::createWithTTF(text, kFont, 20, Size(), TextHAlignment::Left, TextVAlignment::Top);
    if (label) {
        // The distance changes twice a second for the whole run.
        label->setDrawsFromGlyphAtlas(true);
        label->setAnchorPoint({1, 0.5f});
        addChild(label, kTagScoreLabel, kTagScoreLabel);
    }

    auto pauseItem = MenuItemSpriteFrame::create("main_frame_pause.png", "main_frame_pause.png",
                                                 [this](Ref* sender) { pauseTouched(sender); });
    pauseItem->setSelectedColor(Color3B::gray());
    auto menu = Menu::create(pauseItem.get());
    // Stays off until the second start tap, so a run cannot be paused from the button before it
    // has begun.
    menu->setEnabled(false);
    addChild(menu, kTagPauseMenu, kTagPauseMenu);
    layoutBar();

    auto layer = replay ? GameLayer::createWithReplay(*replay) : GameLayer::create();
    if (layer) addChild(layer, kTagGameLayer, kTagGameLayer);
    if (replay) addReplayMark(this, kTagReplayMark);

    // The overlay is built on the first action step, once the scene runs.
    runAction(CallFunc::create([this] { gameTapStart(); }));
    return true;
}

// The frame hangs by its top right corner, 5 below the window's top, and the label and pause
// button line up with its middle. With a window 640 high and a frame 40 high, the top is at 635
// and the middle at 615. Without a frame they use 635.
void GameScene::layoutBar() {
    Size win = Director::getInstance()->getWinSize();
    float frameMidY = win.height - 5;
    if (Node* frame = getChildByTag(kTagScoreFrame)) {
        frame->setPosition(win.width, win.height - 5);
        frameMidY = frame->getBoundingBox().getMidY();
    }
    if (Label* label = getScoreLabel()) label->setPosition(win.width - 20, frameMidY);
    if (Menu* menu = getPauseMenu()) menu->setPosition(30, frameMidY);
}

// Safe to call at any stage of the overlay: gameStart removes its parts one by one, and those
// already gone are passed over.
void GameScene::layoutOverlay() {
    Size win = Director::getInstance()->getWinSize();
    Vec2 centre(win.width * 0.5f, win.height * 0.5f);
    if (Node* dim = getChildByTag(kTagDim)) dim->setContentSize(win);
    if (Node* help = getChildByTag(kTagHelp)) help->setPosition(centre);
    if (Node* tap = getChildByTag(kTagTapToStart)) tap->setPosition(centre.x, centre.y + tapRise_);
}

void GameScene::onVisibleSizeChanged(Size visible) {
    Scene::onVisibleSizeChanged(visible);
    layoutBar();
    layoutOverlay();
    // The world keeps the size it was laid out on (a run plays the same on any later frame, and
    // its replay with it): it is shown whole and centred, smaller where the window is lower.
    if (GameLayer* layer = getGameLayer()) {
        // A world laid out at height 640 and shown at 480 gets 0.75; at 800 the ratio is 1.25 and
        // the cap keeps it at 1.
        const float scale = std::min(1.0f, visible.height / runSize_.height);
        layer->setAnchorPoint({0.5f, 0.5f});
        layer->setPosition(visible.width * 0.5f, visible.height * 0.5f);
        layer->setScale(scale);
    }
}

// Null both when the child is absent and when it is of another type, so callers test the result.
GameLayer* GameScene::getGameLayer() const { return dynamic_cast<GameLayer*>(getChildByTag(kTagGameLayer)); }

InputLayer* GameScene::getInputLayer() const {
    GameLayer* layer = getGameLayer();
    return layer ? layer->getInputLayer() : nullptr;
}

Label* GameScene::getScoreLabel() const { return dynamic_cast<Label*>(getChildByTag(kTagScoreLabel)); }
Menu* GameScene::getPauseMenu() const { return dynamic_cast<Menu*>(getChildByTag(kTagPauseMenu)); }

void GameScene::setPauseMenuEnabled(bool enabled) {
    if (Menu* m = getPauseMenu()) m->setEnabled(enabled);
}

void GameScene::addReplayMark(Node* parent, int tag) {
    auto mark = Label::createWithTTF("REPLAY", kFont, 22, Size(), TextHAlignment::Center, TextVAlignment::Top);
    if (!mark) return;
    const Size win = Director::getInstance()->getWinSize();
    mark->setColor({0xF2, 0x64, 0x5A});
    mark->setAnchorPoint({0.5f, 1});
    mark->setPosition(win.width * 0.5f, win.height - 48);
    parent->addChild(mark, tag, tag);
}

void GameScene::onEnter() {
    Scene::onEnter();
    onSceneEnter(0);
    SoundManager::getInstance()->playBackgroundMusic("BGM_InGame.mp3", true);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key) {
        if (key == KeyCode::Back || key == KeyCode::Pause) pauseKeyPressed();
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void GameScene::onExit() {
    // The key handler holds a bare pointer to this scene, so it must not outlive the scene's time
    // on stage; onEnter adds a new one.
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this, false);
    Scene::onExit();
}

void GameScene::pauseKeyPressed() {
    // The pause screen is looked for first: isGameStart_ stays true during a pause, so the test
    // below alone would pause again instead of resuming.
    if (auto* pause = dynamic_cast<PauseLayer*>(getChildByTag(kTagPause))) {
        pause->restartTouched(nullptr);
        return;
    }
    if (isGameStart_ && !isGameOver_) pauseGame(false);
}

void GameScene::gameTapStart() {
    Size win = Director::getInstance()->getWinSize();
    Vec2 centre(win.width * 0.5f, win.height * 0.5f);
    float scale = GameViewHelper::isAspectRatioWidePortrait() ? 0.9f : 1.0f;

    addChild(LayerColor::create({0, 0, 0, 128}, win.width, win.height), kTagDim, kTagDim);

    tapRise_ = 0;
    if (auto help = Sprite::createWithSpriteFrameName("help_help.png")) {
        help->setPosition(centre);
        help->setScale(scale);
        addChild(help, kTagHelp, kTagHelp);
        // Distance from the centre to the picture's top edge, after scaling: a picture 400 high,
        // centred and scaled by 0.9, gives 180. The sign is anchored at its bottom edge and so
        // stands right on top of the picture, also after a resize.
        tapRise_ = help->getBoundingBox().getMaxY() - centre.y;
    }
    if (auto tap = Sprite::createWithSpriteFrameName("main_taptostart.png")) {
        tap->setAnchorPoint({0.5f, 0});
        tap->setScale(scale);
        // Hidden means that the help is still up; gameStart reads this visibility to tell the
        // first tap from the second.
        tap->setVisible(false);
        addChild(tap, kTagTapToStart, kTagTapToStart);
        layoutOverlay();
        // Pulses between full size and a slightly flatter one: from a scale of 0.9 it goes to
        // 0.855 across and 0.81 up, then back. The scale must be set before this, as the targets
        // are computed from it.
        tap->runAction(RepeatForever::create(Sequence::create(
            {ScaleTo::create(0.8f, tap->getScaleX() * 0.95f, tap->getScaleY() * 0.9f), ScaleTo::create(0.8f, scale)})));
    }
    // A replay makes its own two start taps.
    GameLayer* layer = getGameLayer();
    // Has to come last: gameStart does nothing until the sign exists. The first call clears the
    // help and the second starts the world.
    if (layer && layer->getIsReplay()) {
        gameStart();
        gameStart();
    }
}

void GameScene::gameStart() {
    Node* tap = getChildByTag(kTagTapToStart);
    // Called only after the overlay exists and only twice; anything else is a stray tap.
    if (!tap || isGameStart_) return;
    if (!tap->isVisible()) {
        removeChildByTag(kTagHelp);
        removeChildByTag(kTagDim);
        tap->setVisible(true);
        return;
    }
    removeChild(tap);
    if (GameLayer* layer = getGameLayer()) layer->gameStart();
    setPauseMenuEnabled(true);
    isGameStart_ = true;
}

// The shown distance never goes back, and frames that bring no new whole metre return before any
// text is built. After 12, another 12 is ignored and 13 shows "13m".
void GameScene::updateScore(long long score) {
    if (score_ >= score) return;
    score_ = score;
    char text[32];
    std::snprintf(text, sizeof text, "%lld%s", score_, "m");
    if (Label* l = getScoreLabel()) l->setString(text);
}

// Only the first call counts, so a death is recorded once and one gameClear is scheduled.
void GameScene::gameEnd(bool) {
    if (isGameOver_) return;
    isGameOver_ = true;
    setPauseMenuEnabled(false);
    SoundManager::getInstance()->stopBackgroundMusic();
    // Must be set before recordBestScore, which reads it; gameClear uses the same answer two
    // seconds later.
    playedByAutopilot_ = Autopilot::getIsAnyAttached();
    // On disk at once: the app may go to the background and be killed during the wait.
    recordBestScore();
    runAction(Sequence::create({DelayTime::create(2.0f), CallFunc::create([this] { gameClear(); })}));
}

// A watched run returns before commitDeath, so it adds no play to the count and leaves the stored
// replays alone. The record is lent by pointer for the call only, as commitDeath copies what it
// keeps.
void GameScene::recordBestScore() {
    GameLayer* layer = getGameLayer();
    if (layer && layer->getIsReplay()) return;  // a watched run is nobody's score
    // The autopilot's run is not the player's: no place in the best table.
    GameStore::commitDeath({mode_, score_, layer ? &layer->getRecord() : nullptr, playedByAutopilot_});
}

void GameScene::gameClear() {
    SoundManager::getInstance()->stopAllSound();
    isGameOver_ = true;
    setPauseMenuEnabled(false);
    // The scene stays visible during the fade, and taps should no longer reach the world.
    if (InputLayer* input = getInputLayer()) input->setTouchEnabled(false);
    GameLayer* layer = getGameLayer();
    const bool watched = layer && layer->getIsReplay();
    if (!watched && !playedByAutopilot_) rankingReportScore(score_, 1);
    Director::getInstance()->replaceScene(
        TransitionFade::create(0.3f, ClearLayer::sceneWithResult(mode_, score_, watched)));
}

// The tag test keeps a second call from stacking another pause screen. What is switched off here,
// restartTouched switches on again, so a change to one needs its match in the other.
void GameScene::pauseGame(bool flag) {
    onSceneEnter(4);
    if (!getChildByTag(kTagPause)) {
        if (auto pause = PauseLayer::create(this, flag)) addChild(pause, kTagPause, kTagPause);
    }
    setPauseMenuEnabled(false);
    if (InputLayer* input = getInputLayer()) input->setTouchEnabled(false);
    Director::getInstance()->pause();
    SoundManager::getInstance()->pauseBackgroundMusic();
}

void GameScene::pauseTouched(Ref*) { pauseGame(false); }

void GameScene::restartTouched() {
    // Effects that the background held (a jump cut short) would otherwise sound at the next
    // resume of all sound, out of place.
    SoundManager::getInstance()->stopAllSound();
    // Comes after the stop above, which would otherwise cut off the click too.
    buttonSound();
    Director::getInstance()->resume();
    SoundManager::getInstance()->resumeBackgroundMusic();
    setPauseMenuEnabled(true);
    if (InputLayer* input = getInputLayer()) input->setTouchEnabled(true);
}

void GameScene::titleTouched() {
    buttonSound();
    // Drops actions still queued on this scene; a pending gameClear would replace the title with
    // the result screen.
    stopAllActions();
    // The world runs on under the fade: a death there is no run of the player's, and is not recorded.
    isGameOver_ = true;
    if (GameLayer* layer = getGameLayer()) layer->leaveRun();
    // The director is still halted by pauseGame, and the fade needs it running.
    Director::getInstance()->resume();
    Director::getInstance()->replaceScene(TransitionFade::create(0.8f, TitleLayer::scene()));
}

// Unlike the other two choices this resumes nothing, so the run is still paused when the player
// comes back.
void GameScene::moreAppsTouched() {
    buttonSound();
    launchWebView("mirelo_appinfo");
    reportFlurryWithEvent("P_MIRELO_APPS");
}

long long GameScene::getBestPoint(GameMode mode, int rank) { return GameStore::getBest(mode, rank); }
