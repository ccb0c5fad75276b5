#pragma once
#include <string>

#include "Game/GameScene.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// The result screen after every run: the distance, the mode's best distance, a new-record badge
// with a burst (and a review prompt a second later), and title, retry and share buttons. On its
// way in it counts the finished game for analytics and the host's interstitial ad. After a
// watched replay it is the same screen with a "REPLAY" mark, and changes nothing: no badge or
// burst, no count, no analytics, no ad or review prompt.
class ClearLayer : public engine::Layer {
public:
    // Child tags, equal to their z-orders; the labels' tags inside their groups.
    enum Tag {
        kTagBackground = 1,
        kTagPanel = 4,
        kTagScoreTitle = 8,
        kTagScoreGroup = 9,
        kTagScore = 10,
        kTagScoreUnit = 11,
        kTagBestGroup = 12,
        kTagBestTitle = 13,
        kTagBest = 14,
        kTagBestUnit = 15,
        kTagNewRecord = 21,
        kTagMenu = 24,
        kTagParticle = 30,
        kTagReplayMark = 31,
    };
    static constexpr const char* kReplayMark = "REPLAY";
    static constexpr const char* kSheet = "ending_gameimage_new.plist";
    static constexpr const char* kSheetTexture = "ending_gameimage_new.png";

    // A new scene holding the result layer (z-order 1, tag 1).
    static engine::RefPtr<engine::Scene> sceneWithResult(GameMode mode, long long score, bool watched = false);
    static engine::RefPtr<ClearLayer> createWithResult(GameMode mode, long long score, bool watched = false);
    ClearLayer();
    ~ClearLayer() override;
    bool initWithResult(GameMode mode, long long score, bool watched = false);
    bool getIsWatched() const { return watched; }

    void onEnter() override;
    void onVisibleSizeChanged(engine::Size visible) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // The back key has no effect here.
    virtual void onKeyReleased(engine::KeyCode) {}

    virtual GameMode getGameMode() const { return gameMode; }
    virtual bool getIsPortrait() const { return isPortrait; }
    virtual long long getScorePoint() const { return scorePoint; }
    virtual void setScorePoint(long long score) { scorePoint = score; }
    virtual const std::string& getFilePath() const { return filePath; }
    virtual void setFilePath(const std::string& path) { filePath = path; }
    virtual engine::Label* getScoreTitleLabel() const { return scoreTitleLabel; }
    virtual engine::Label* getScoreLabel() const { return scoreLabel; }
    virtual engine::Label* getScorePtLabel() const { return scorePtLabel; }
    virtual engine::Label* getBestTitleLabel() const { return bestTitleLabel; }
    virtual engine::Label* getBestLabel() const { return bestLabel; }
    virtual engine::Label* getBestPtLabel() const { return bestPtLabel; }
    // Always null: the badge is found by its tag.
    virtual engine::Sprite* getNewRecord() const { return newRecord; }

    void titleTouched(engine::Ref* sender);
    void retryTouched(engine::Ref* sender);
    void twitterTouched(engine::Ref* sender);
    void callReviewPopup(float dt);
    void showInterstitialAd();
    void particleEnding();

    // The share text for a distance: the result's own message and the store link.
    static std::string shareMessage(long long score);

private:
    void initPortraitLayoutNew();
    void setScoreLabelNew(float y);
    void setBestScoreLabelNew(float y);

    GameMode gameMode = GameMode::Normal;
    bool watched = false;
    bool isPortrait = false;
    long long scorePoint = 0;
    std::string filePath;
    // Children of the score groups; the scene graph owns them.
    engine::Label* scoreTitleLabel = nullptr;
    engine::Label* scoreLabel = nullptr;
    engine::Label* scorePtLabel = nullptr;
    engine::Label* bestTitleLabel = nullptr;
    engine::Label* bestLabel = nullptr;
    engine::Label* bestPtLabel = nullptr;
    engine::Sprite* newRecord = nullptr;
    engine::Size winSize;
    engine::Vec2 winCenter;
    float buttonScale = 1.0f;
    // The detail panel's box: the score groups are laid out inside it.
    engine::Rect panelBox;
    // The record check and the game count happen once per result screen.
    bool resultShown = false;
    bool gameCounted = false;
};
