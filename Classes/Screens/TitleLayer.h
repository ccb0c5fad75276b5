#pragma once
#include <ctime>
#include <functional>
#include <string>

#include "Game/GameScene.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

// The screen the app opens on: logo, best distance, start, world ranking, the maker's other
// apps (with a "new" badge until the player has looked at them lately), more apps, the sound
// switch, sharing and help. Despite its name it is a scene of its own.
class TitleLayer : public engine::Scene {
public:
    // Child tags, equal to their z-orders, and the items' tags inside their menus.
    enum Tag {
        kTagBackground = 1,
        kTagLogo = 6,
        kTagMainMenu = 7,
        kTagLowerMenu = 8,
        kTagUpperMenu = 11,
        kTagStart = 14,
        kTagRanking = 15,
        kTagMoreApps = 17,
        kTagMakerApps = 18,
        kTagSound = 19,
        kTagTwitter = 20,
        kTagHelp = 22,
        kTagNewBadge = 23,
        kTagMoreAppsBadge = 24,
        kTagBestLabel = 26,
        kTagHelpLayer = 28,
    };
    static constexpr const char* kSheet = "title_gameimage.plist";
    static constexpr const char* kSheetTexture = "title_gameimage.png";
    static constexpr const char* kCaptureFile = "result.png";
    // The "new" badge comes back once this many seconds have passed since the last look.
    static constexpr long kNewBadgeAfterSeconds = 863999;

    static engine::RefPtr<TitleLayer> create() { return engine::create<TitleLayer>(); }
    static engine::RefPtr<TitleLayer> scene() { return create(); }
    TitleLayer();
    ~TitleLayer() override;
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // The back key has no effect here.
    virtual void onKeyPressed(engine::KeyCode) {}
    virtual void onKeyReleased(engine::KeyCode) {}

    void initPortraitLayout();
    void initLandscapeLayout() {}
    // The window changed size: everything is placed again; what runs (the badges' pulse, the
    // help, which places itself) goes on.
    void onVisibleSizeChanged(engine::Size visible) override;
    void gameStart(GameMode mode);

    void startTouched(engine::Ref* sender);
    void rankingTouched(engine::Ref* sender);
    void moreAppsTouched(engine::Ref* sender);
    void mireloMoreAppsTouched(engine::Ref* sender);
    void soundTouched(engine::Ref* sender);
    void twitterTouched(engine::Ref* sender);
    void helpTouched(engine::Ref* sender);
    // Completion of the screen capture of the share flow.
    void afterCaptured(bool succeeded, const std::string& path);

    void setNewBadge();
    void allUpperIconMenuVisible(bool visible);
    engine::Label* getBestLabel() const;

    // The share text: the title's own message and the store link.
    static std::string shareMessage();

    // The calendar clock, seconds since the epoch; tests set their own (empty: the real one).
    static void setClockForTesting(std::function<time_t()> clock);

private:
    static time_t now();
    void layoutPortrait();
    void placeBadges();
    engine::Vec2 badgeCorner(int itemTag, float inset) const;

    bool isPortrait = false;
    engine::Size winSize;
    engine::Vec2 winCenter;
    engine::Vec2 bestLabelPosition;
};
