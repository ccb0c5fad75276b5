/*
 * Plays the app as a user would, with taps, keys and lifecycle edges, and checks the running
 * scene, the recorded platform calls and the stored scores. Most tests begin with startRun, which
 * goes from the title into a started run; keepRingUp then earns some distance and
 * dieAndReachResult lets the run end. Time passes in frames, through step and stepUntil, so a wait
 * is a frame count and a limit that runs out is a failure. The director, sound, settings and focus
 * are singletons that the tests and the app share.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>

#include "AppFixture.h"
#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Input/InputLayer.h"
#include "Screens/ClearLayer.h"
#include "Screens/HelpLayer.h"
#include "Screens/PauseLayer.h"
#include "Screens/TitleLayer.h"
#include "Utils/PrivateUserDefault.h"
#include "engine/core/Lifecycle.h"
#include "engine/render/SdlTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuFocus.h"

using namespace engine;
namespace fs = std::filesystem;

class AppFlow : public AppFixture {
protected:
    // The held scene is let go before the base fixture takes the app down, so this reference does
    // not keep a run alive past the app it belongs to.
    void TearDown() override {
        runScene.reset();
        AppFixture::TearDown();
    }
    // Gives null while there is no scene, no child with tag 1, or a child of another type, so
    // stepUntil can poll it through a scene change.
    ClearLayer* result() const {
        Scene* s = Director::getInstance()->getRunningScene();
        return s ? dynamic_cast<ClearLayer*>(s->getChildByTag(1)) : nullptr;
    }
    // From the title to a run that has started: start, fade, help dismissed, second tap.
    GameScene* startRun() {
        auto* title = running<TitleLayer>();
        // A function that returns a value cannot use ASSERT, so this one records the failure and
        // returns null. Callers assert on the result before using it.
        EXPECT_NE(title, nullptr);
        if (!title) return nullptr;
        tapNode(item(title, TitleLayer::kTagMainMenu, TitleLayer::kTagStart));
        EXPECT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
        GameScene* game = running<GameScene>();
        if (!game) return nullptr;
        // Tests read the run's score after its scene has given way to the result screen.
        runScene = game;
        EXPECT_NE(game->getChildByTag(GameScene::kTagHelp), nullptr);
        // The order matters: the first tap only removes the help, and the second one starts the
        // run.
        tapCentre();
        EXPECT_EQ(game->getChildByTag(GameScene::kTagHelp), nullptr);
        tapCentre();
        EXPECT_TRUE(game->getIsGameStart());
        return game;
    }
    // A run in which nobody taps ends when the ring falls off the wire.
    void dieAndReachResult(GameScene* game) {
        // The limit is 1200 frames. Nothing taps here, so a run that was kept up by the pilot must
        // have had it detached first.
        ASSERT_TRUE(stepUntil([&] { return game->getIsGameOver(); }, 60 * 20));
        // The world stands still for two seconds, then a short fade.
        step(110);
        // 110 frames is just short of two seconds at 60 frames a second, so the run's scene must
        // still be the running one. The 60 frames allowed next cover the rest of the wait and the
        // fade.
        EXPECT_EQ(running<GameScene>(), game);
        ASSERT_TRUE(stepUntil([&] { return result() != nullptr; }, 60));
    }
    // Plays flawlessly, by tapping, for up to `frames` frames; stops early if the run ends.
    void keepRingUp(GameScene* game, int frames) {
        // The pilot is attached only for this loop. Once it is detached the ring gets no more
        // taps, which is what lets dieAndReachResult end the same run afterwards.
        auto pilot = Autopilot::create();
        ASSERT_TRUE(pilot);
        pilot->attach();
        for (int f = 0; f < frames && !game->getIsGameOver(); ++f) step();
        pilot->detach();
        // Shows that the pilot really played; a run that merely lasted this long untouched would
        // not count.
        ASSERT_GT(pilot->getTapCount(), 0);
    }
    engine::RefPtr<GameScene> runScene;
    // Collects the first argument of each recorded onSceneEnter call. In the tests below the title
    // reports 1, a run 0, the help 3, the pause screen 4 and the result 6.
    std::vector<int> sceneCodes() const {
        std::vector<int> codes;
        for (auto& args : callsTo("onSceneEnter")) codes.push_back(args[0].get<int>());
        return codes;
    }
};

TEST_F(AppFlow, StartUpOpensTheTitleAndReportsTheWindow) {
    ASSERT_NE(running<TitleLayer>(), nullptr);
    EXPECT_TRUE(logged("windowSize 320.000000 x 480.000000"));
    auto sizes = callsTo("setWindowSize");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_FLOAT_EQ(sizes[0][0].get<float>(), 320);
    EXPECT_FLOAT_EQ(sizes[0][1].get<float>(), 480);
    // One entry only: start-up reports the title once and passes through no other screen.
    EXPECT_EQ(sceneCodes(), std::vector<int>{1});
}

TEST_F(AppFlow, ARunFromTitleToResultAndRetry) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    dieAndReachResult(game);
    // Title, run, result. The help shown over the run adds no code of its own here.
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 0, 6}));
    EXPECT_EQ(callsTo("rankingReportScore").size(), 1u);
    auto counts = callsTo("reportFlurryWithGameCount");
    ASSERT_FALSE(counts.empty());
    // The last report is the one compared, so earlier ones may exist, but the count must stand at
    // 1 after the first run, as the stored play count does.
    EXPECT_EQ(counts.back()[0], 1);
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 1);

    // Retry: a new run, in a new scene.
    Node* menu = result()->getChildByTag(ClearLayer::kTagMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 3u);
    // The result menu is addressed by position: 0 is the title button, 1 is retry and 2 is share.
    // Reordering the buttons breaks the tests that use these indexes.
    tapNode(menu->getChildren()[1]);
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
    // Comparing addresses is sound because runScene still holds the old scene; were it freed, the
    // new one could be given the same address.
    EXPECT_NE(running<GameScene>(), game);
    EXPECT_FALSE(running<GameScene>()->getIsGameStart());
}

TEST_F(AppFlow, TheBestDistanceSurvivesARestart) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    keepRingUp(game, 60 * 5);  // ten metres if it survives
    dieAndReachResult(game);
    long long best = PrivateUserDefault::getNormalBestScore(1);
    // A best of 0 would prove little, since a player with nothing stored has 0 as well.
    ASSERT_GE(best, 1);
    // The label is read from a title built after the restart, so the distance has to come from
    // what was saved. A best of 10 must read "10m".
    restart();
    ASSERT_NE(running<TitleLayer>(), nullptr);
    step(2);
    EXPECT_EQ(running<TitleLayer>()->getBestLabel()->getString(), std::to_string(best) + "m");
}

TEST_F(AppFlow, PauseAndItsButtons) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    step(10);
    tapNode(game->getPauseMenu()->getChildren()[0]);
    auto* pause = dynamic_cast<PauseLayer*>(game->getChildByTag(GameScene::kTagPause));
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    // The ring's height serves as the probe for whether the world moves: it must be exactly the
    // same after 30 paused frames and different two frames after resuming.
    float y = game->getGameLayer()->getChildByTag(GameLayer::kTagPlayer)->getPositionY();
    step(30);
    EXPECT_EQ(game->getGameLayer()->getChildByTag(GameLayer::kTagPlayer)->getPositionY(), y);

    // More apps leaves the pause screen up.
    tapNode(item(pause, 7, 5));
    EXPECT_EQ(game->getChildByTag(GameScene::kTagPause), pause);
    // The tap must reach the web view once, which also shows that menu buttons answer while the
    // director is paused.
    EXPECT_EQ(callsTo("launchWebView").size(), 1u);

    // Back to the game.
    tapNode(item(pause, 6, 3));
    EXPECT_EQ(game->getChildByTag(GameScene::kTagPause), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    step(2);
    EXPECT_NE(game->getGameLayer()->getChildByTag(GameLayer::kTagPlayer)->getPositionY(), y);

    // Pause again and leave for the title.
    tapNode(game->getPauseMenu()->getChildren()[0]);
    // Looked up afresh, because the earlier pause screen was removed on resuming and its pointer
    // must not be used again.
    pause = dynamic_cast<PauseLayer*>(game->getChildByTag(GameScene::kTagPause));
    ASSERT_NE(pause, nullptr);
    tapNode(item(pause, 6, 4));
    ASSERT_TRUE(stepUntil([&] { return running<TitleLayer>() != nullptr; }, 120));
    // Title, run, pause, run again on resuming, second pause, and then 1 twice on the way out to
    // the title.
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 0, 4, 0, 4, 1, 1}));
}

TEST_F(AppFlow, EscapeOrPPausesARunAndResumesItAndTheFocusStaysOnThePauseScreen) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    step(10);
    auto* events = Director::getInstance()->getEventDispatcher();
    // Both keys go through the same round, pausing on the first press and resuming on the second,
    // in one run. The second key therefore also shows that the first left the run in a state that
    // can be paused again.
    for (KeyCode key : {KeyCode::Pause, KeyCode::Back}) {
        events->dispatchKey(key, true);
        events->dispatchKey(key, false);
        auto* pause = dynamic_cast<PauseLayer*>(game->getChildByTag(GameScene::kTagPause));
        ASSERT_NE(pause, nullptr);
        EXPECT_TRUE(Director::getInstance()->isPaused());
        // Only the pause screen's three buttons can take the focus; the run's pause button is under it.
        const std::vector<MenuItem*> reachable = MenuFocus::reachableItems(Director::getInstance()->getRunningScene());
        ASSERT_EQ(reachable.size(), 3u);
        for (MenuItem* button : reachable) {
            // Climbs from the button through its parents. It stops at the pause screen, or at null
            // when the button belongs to something else, and null fails the comparison.
            Node* n = button;
            while (n && n != pause) n = n->getParent();
            EXPECT_EQ(n, pause);
        }
        if (key == KeyCode::Pause) {
            // Looked at by hand: the ring round the focused button.
            ASSERT_TRUE(MenuFocus::getInstance()->moveNext());
            EXPECT_EQ(MenuFocus::getInstance()->getFocused(), reachable[0]);
            // Twice the 320 x 480 window in each direction, so the picture has the same
            // proportions.
            auto target = SdlTarget::createOffscreen(640, 960);
            Director::getInstance()->setRenderTarget(target.get());
            step();
            // The director was handed a bare pointer, so it must drop the target before the local
            // owner goes out of scope at the end of this block.
            Director::getInstance()->setRenderTarget(nullptr);
            // The picture is only for looking at. If the pixels cannot be read, none is written
            // and the test goes on.
            if (SDL_Surface* shot = target->readPixels()) {
                IMG_SavePNG(shot, (fs::temp_directory_path() / "pause_focus.png").c_str());
                SDL_FreeSurface(shot);
            }
        }
        events->dispatchKey(key, true);
        events->dispatchKey(key, false);
        EXPECT_EQ(game->getChildByTag(GameScene::kTagPause), nullptr);
        EXPECT_FALSE(Director::getInstance()->isPaused());
        MenuFocus::getInstance()->update();  // as the platform does after each frame
        EXPECT_EQ(MenuFocus::getInstance()->getFocused(), nullptr) << "the focus went with its screen";
        step(2);
    }
    // The focus is kept in a singleton and would otherwise outlast this test within the same
    // process.
    MenuFocus::getInstance()->clear();
}

TEST_F(AppFlow, BackgroundDuringARunPausesItOnceAndStaysFrozen) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    step(10);
    // The second pause edge arrives with no resume between, and must not put a second pause screen
    // over the first.
    app->getLifecycle().report(LifecycleEdge::OsPause);
    app->getLifecycle().report(LifecycleEdge::OsPause);
    app->getLifecycle().report(LifecycleEdge::OsResume);
    // Counts the children by hand, since getChildByTag returns a single node and would hide a
    // duplicate.
    int screens = 0;
    for (auto& c : game->getChildren())
        if (c->getTag() == GameScene::kTagPause) ++screens;
    EXPECT_EQ(screens, 1);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    // Paused and animating are separate states. After the return the world stays paused under the
    // pause screen, while frames run again so that the screen can be drawn and used.
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(AppFlow, EffectsHeldByTheBackgroundStopWhenTheRunResumes) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    std::vector<std::string> calls;
    // Each call is noted as its name, followed by a space and the file when there is one, so
    // "playEffect SE_Enter.mp3" can be searched for as one string.
    AudioEngine::getInstance()->setObserver([&](const std::string& call, const std::string& file) {
        calls.push_back(file.empty() ? call : call + " " + file);
    });
    step(1);  // the run's first jump sounds
    app->getLifecycle().report(LifecycleEdge::OsPause);
    app->getLifecycle().report(LifecycleEdge::OsResume);
    auto* pause = dynamic_cast<PauseLayer*>(game->getChildByTag(GameScene::kTagPause));
    ASSERT_NE(pause, nullptr);
    // Forgets what the background trip itself did to the sound, so that only calls caused by the
    // button are judged.
    calls.clear();
    tapNode(item(pause, 6, 3));  // back to the game
    // The observer writes into a local vector by reference, so it is removed before that vector
    // goes away.
    AudioEngine::getInstance()->setObserver({});
    // The held jump is stopped, not left for a later resume; then the button sounds.
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    // The lambda gives the position of a call, or the size of the list if it was not made. With
    // two calls, stop and then play, the positions are 0 and 1, and the missing resumeAllEffects
    // gives 2, equal to the size. Presence is asserted first, because a missing call would
    // otherwise pass or fail the order check by accident.
    ASSERT_LT(at("stopAllEffects"), static_cast<long>(calls.size()));
    ASSERT_LT(at("playEffect SE_Enter.mp3"), static_cast<long>(calls.size()));
    EXPECT_LT(at("stopAllEffects"), at("playEffect SE_Enter.mp3"));
    EXPECT_EQ(at("resumeAllEffects"), static_cast<long>(calls.size()));
}

TEST_F(AppFlow, BackgroundBeforeTheRunStartsOnlyFreezesAndThaws) {
    auto* title = running<TitleLayer>();
    tapNode(item(title, TitleLayer::kTagMainMenu, TitleLayer::kTagStart));
    ASSERT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
    GameScene* game = running<GameScene>();
    // One tap only, unlike startRun: the help is gone but the run has not started, and that is the
    // state under test.
    tapCentre();  // help gone: the ready state
    app->getLifecycle().report(LifecycleEdge::OsPause);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    // Here the frames stop as well, and the return to the foreground undoes both without a pause
    // screen, as there is no run to protect yet.
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    app->getLifecycle().report(LifecycleEdge::OsResume);
    EXPECT_EQ(game->getChildByTag(GameScene::kTagPause), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(AppFlow, AForegroundWithNoBackgroundBeforeItIsIgnored) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    step(10);
    Node* ring = game->getGameLayer()->getChildByTag(GameLayer::kTagPlayer);
    app->getLifecycle().report(LifecycleEdge::OsResume);
    // Read after the stray resume edge, so the movement checked next can only come from frames
    // that ran after it.
    const float y = ring->getPositionY();
    step(5);
    EXPECT_NE(ring->getPositionY(), y) << "the run froze";
    EXPECT_EQ(game->getChildByTag(GameScene::kTagPause), nullptr);
    EXPECT_FALSE(Director::getInstance()->isPaused());

    // A real trip to the background pairs with the first foreground only.
    app->getLifecycle().report(LifecycleEdge::OsPause);
    app->getLifecycle().report(LifecycleEdge::OsResume);
    app->getLifecycle().report(LifecycleEdge::OsResume);
    ASSERT_NE(game->getChildByTag(GameScene::kTagPause), nullptr);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(AppFlow, ARunThatEndsAsTheAppGoesToTheBackgroundKeepsItsScoreWhenKilled) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    keepRingUp(game, 60 * 3);
    ASSERT_TRUE(stepUntil([&] { return game->getIsGameOver(); }, 60 * 20));
    // Taken before the store is reset, to be compared with what the store gives back afterwards.
    const long long score = game->getScore();
    ASSERT_GE(score, 1);
    // The death committed the store; the phone kills the app in the background, before the
    // result screen and without another word.
    app->getLifecycle().report(LifecycleEdge::OsPause);
    // Plays the part of the kill: the score read next has to come from what was saved at the
    // death, as the result screen was never reached.
    SettingsStore::resetInstance();
    EXPECT_EQ(PrivateUserDefault::getNormalBestScore(1), score);
}

TEST_F(AppFlow, HelpOpensAndClosesOnceHoweverFastTheTaps) {
    auto* title = running<TitleLayer>();
    tapNode(item(title, TitleLayer::kTagUpperMenu, TitleLayer::kTagHelp));
    ASSERT_NE(title->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
    // More taps than closing needs. Had one of them closed the help twice or opened it again, the
    // codes below would hold more than one 3 or more than one 1 after it.
    for (int i = 0; i < 4; ++i) tapCentre();
    step(30);
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 3, 1}));
}

TEST_F(AppFlow, SoundSwitchTurnsBothChannelsOffAndOnAndIsRemembered) {
    auto* title = running<TitleLayer>();
    tapNode(item(title, TitleLayer::kTagUpperMenu, TitleLayer::kTagSound));
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_FALSE(SoundManager::getInstance()->isBackgroundMusicEnable());
    restart();  // the switch is on disk at once
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    title = running<TitleLayer>();
    tapNode(item(title, TitleLayer::kTagUpperMenu, TitleLayer::kTagSound));
    // Switching on has to bring back effects and music together, and the music must actually be
    // playing, not just be allowed to.
    EXPECT_TRUE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_TRUE(SoundManager::getInstance()->isBackgroundMusicEnable());
    EXPECT_TRUE(SoundManager::getInstance()->isBackgroundMusicPlaying());
}

TEST_F(AppFlow, ANewRecordShowsTheBadgeTheBurstAndAskForAReviewASecondLater) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    keepRingUp(game, 60 * 3);
    dieAndReachResult(game);
    // With no earlier best, a score of at least 1 is a record, which the badge and the burst
    // depend on.
    ASSERT_GE(game->getScore(), 1);
    ClearLayer* r = result();
    ASSERT_NE(r->getChildByTag(ClearLayer::kTagNewRecord), nullptr);
    EXPECT_TRUE(r->getChildByTag(ClearLayer::kTagNewRecord)->isVisible());
    EXPECT_NE(r->getChildByTag(ClearLayer::kTagParticle), nullptr);
    EXPECT_TRUE(callsTo("showReviewPopup").empty());
    // 65 frames is a little over a second at 60 frames a second. The request must be absent right
    // after the result appears and made exactly once by now.
    step(65);
    EXPECT_EQ(callsTo("showReviewPopup").size(), 1u);
}

TEST_F(AppFlow, ResultTitleButtonPressedTwiceChangesSceneOnce) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    dieAndReachResult(game);
    Node* titleButton = result()->getChildByTag(ClearLayer::kTagMenu)->getChildren()[0];
    // The point is worked out once, before the first tap, so both taps land on the same spot
    // whatever the first one sets going.
    Vec2 at = screenCentreOf(titleButton);
    tapAt(at);
    tapAt(at);
    ASSERT_TRUE(stepUntil([&] { return running<TitleLayer>() != nullptr; }, 120));
    // Reaching the title does not show that the second tap was ignored; the number of button
    // events does.
    int titles = 0;
    for (auto& args : callsTo("reportFlurryWithEvent"))
        if (args[0] == "E_TITLE_BUTTON") ++titles;
    EXPECT_EQ(titles, 1);
}

TEST_F(AppFlow, ShareFromTheResultOpensTheSharePageWithTheResultText) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    dieAndReachResult(game);
    tapNode(result()->getChildByTag(ClearLayer::kTagMenu)->getChildren()[2]);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0], DesktopHost::shareUrl(ClearLayer::shareMessage(game->getScore())));
    // A search allowed to match only at position 0 is a test for the beginning of the string.
    EXPECT_EQ(openedUrls[0].rfind(DesktopHost::kShareUrlPrefix, 0), 0u);
    EXPECT_NE(openedUrls[0].find("%E3%83%8C%E3%83%97%E3%82%AB"), std::string::npos);  // the game's name, encoded
}

// The desktop window's focus goes through the same lifecycle as minimising.
TEST_F(AppFlow, FocusLostDuringARunGivesOnePauseScreenAndStaysPausedWhenItComesBack) {
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    step(10);
    engine::Lifecycle& window = app->getLifecycle();
    window.report(LifecycleEdge::FocusLost);
    window.report(LifecycleEdge::FocusLost);
    window.report(LifecycleEdge::Minimised);  // minimising an unfocused window sends nothing more
    window.report(LifecycleEdge::Restored);
    // Being restored does not bring the window back from the background; it was the focus that
    // sent it there, and the focus has to return.
    EXPECT_TRUE(window.isInBackground());
    // report answers true here, where the edge ends a stay in the background, and false in the
    // title test below, where there was none to end.
    EXPECT_TRUE(window.report(LifecycleEdge::FocusGained));
    step(30);
    int screens = 0;
    for (auto& c : game->getChildren())
        if (c->getTag() == GameScene::kTagPause) ++screens;
    EXPECT_EQ(screens, 1);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    // With the world frozen for these 30 frames the ring cannot fall, so a run that ended would
    // mean the pause had not held.
    EXPECT_FALSE(game->getIsGameOver());
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 0, 4}));
}

TEST_F(AppFlow, FocusLostOnTheTitleChangesNothing) {
    ASSERT_NE(running<TitleLayer>(), nullptr);
    step(5);
    ASSERT_TRUE(SoundManager::getInstance()->isBackgroundMusicPlaying());
    engine::Lifecycle& window = app->getLifecycle();
    window.report(LifecycleEdge::FocusLost);
    // On the title a lost focus does not count as going to the background, so music and frames
    // carry on.
    EXPECT_FALSE(window.isInBackground());
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_TRUE(SoundManager::getInstance()->isBackgroundMusicPlaying());
    EXPECT_FALSE(window.report(LifecycleEdge::FocusGained));
    // Going on to a run while unfocused, then losing the focus again, still pauses it.
    GameScene* game = startRun();
    ASSERT_NE(game, nullptr);
    // The same edge that did nothing on the title now brings up the pause screen, because a run is
    // under way.
    window.report(LifecycleEdge::FocusLost);
    EXPECT_NE(game->getChildByTag(GameScene::kTagPause), nullptr);
}
