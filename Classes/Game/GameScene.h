#pragma once
#include "Game/GameSceneInterface.h"
#include "engine/scene/Scene.h"

class GameLayer;
class InputLayer;
struct Replay;
namespace engine {
class Label;
class Menu;
class Ref;
}  // namespace engine

enum class GameMode : int32_t {
    Normal = 0,   // the mode the title and the result screen's retry start
    Premium = 1,  // a second best-score table; no screen starts it
};

// How the pause screen reports the player's choice.
class PauseDelegate {
public:
    virtual void restartTouched() {}
    virtual void titleTouched() {}
    virtual void moreAppsTouched() {}
    virtual void playTouched() {}

protected:
    ~PauseDelegate() = default;
};

// The scene of one run: the world (game layer), the score display, the pause button, the start
// overlay; it keeps the run's score, opens the pause screen and, two seconds after the death,
// records the score and hands over to the result screen.
class GameScene : public engine::Scene, public PauseDelegate, public GameSceneInterface {
public:
    // Child tags (equal to their z-orders).
    enum Tag {
        kTagGameLayer = 1,
        kTagScoreFrame = 6,
        kTagScoreLabel = 7,
        kTagPauseMenu = 8,
        kTagDim = 9,
        kTagTapToStart = 200,
        kTagHelp = 302,
        kTagPause = 303,
        kTagReplayMark = 304,
    };

    static engine::RefPtr<GameScene> sceneWithGameMode(GameMode mode);
    static engine::RefPtr<GameScene> createWithGameMode(GameMode mode);
    // A run that plays a recorded replay: it starts by itself, plays the replay's taps and ends
    // on the result screen like any run, but adds nothing to the best scores.
    static engine::RefPtr<GameScene> createWithReplay(GameMode mode, const Replay& replay);
    bool initWithGameMode(GameMode mode, const Replay* replay = nullptr);

    GameMode getGameMode() const { return mode_; }
    long long getScore() const { return score_; }
    void setScore(long long s) { score_ = s; }
    bool getIsGameStart() const { return isGameStart_; }
    void setIsGameStart(bool v) { isGameStart_ = v; }
    bool getIsGameOver() const { return isGameOver_; }
    void setIsGameOver(bool v) { isGameOver_ = v; }

    GameLayer* getGameLayer() const;
    InputLayer* getInputLayer() const;
    engine::Label* getScoreLabel() const;
    engine::Menu* getPauseMenu() const;

    // The game layer's frame: the distance in whole metres.
    void updateScore(long long score) override;
    void gameTapStart();
    // The input layer's start taps: the first dismisses the help, the second starts the run.
    void gameStart() override;
    void gameEnd(bool flag) override;
    void gameClear();
    void pauseGame(bool flag);
    void pauseTouched(engine::Ref* sender);

    void restartTouched() override;
    void titleTouched() override;
    void moreAppsTouched() override;

    // The "REPLAY" mark of a watched run, at the top of the screen under the score.
    static void addReplayMark(engine::Node* parent, int tag);

    static long long getBestPoint(GameMode mode, int rank);

    void onEnter() override;
    void onExit() override;
    // Escape (a phone's back key) or P: pauses a run, or resumes it from the pause screen.
    void pauseKeyPressed();
    // The window changed size: the bar, the overlays and the pause screen follow its edges.
    void onVisibleSizeChanged(engine::Size visible) override;

private:
    void setPauseMenuEnabled(bool enabled);
    // Inserts the run's score into the mode's three ranks and flushes the store if it placed.
    void recordBestScore();
    GameMode mode_ = GameMode::Normal;
    long long score_ = 0;
    bool isGameStart_ = false;
    bool isGameOver_ = false;
    bool playedByAutopilot_ = false;
    void layoutBar();
    void layoutOverlay();
    // The window the world was laid out on, and how far above the centre the "tap" sign stands.
    engine::Size runSize_;
    float tapRise_ = 0;
};
