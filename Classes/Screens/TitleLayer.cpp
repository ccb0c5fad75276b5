/*
 * Runs the title screen: builds its picture, menus and best-score label, places them for the
 * window and answers the buttons. The portrait nodes are made once, under fixed tags, and later
 * code finds them by tag and skips what is absent. Each entry refreshes the score and starts the
 * music; the badges wait for the end of the transition. Starting a run and opening help both go
 * through ArtArrival and go ahead only if this scene is still running. Sharing may take a detour
 * through a screen capture, which comes back in afterCaptured.
 */
#include "Screens/TitleLayer.h"

#include "Game/GameStore.h"
#include "Platform/ArtArrival.h"
#include "Platform/HostServices.h"
#include "Platform/NativeBridge.h"
#include "Platform/StoreLink.h"
#include "Screens/HelpLayer.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Utils/CommonFunction.h"
#include "Utils/GameViewHelper.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/SoundManager.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"

using engine::RefPtr;

namespace {
constexpr const char* kFont = "fonts/Mirelo_Basic.ttf";
constexpr const char* kButtonSound = "SE_Enter.mp3";
constexpr const char* kMusic = "BGM_Title.mp3";

// Empty until a test sets it, and an empty function makes now() use the system time. Being a local
// static, it is constructed on first use.
std::function<time_t()>& clockFunction() {
    static std::function<time_t()> clock;
    return clock;
}

// Empty when no host is installed. Callers take an empty version as unknown: setNewBadge then goes
// by dates, and nothing is stored as the version last seen.
std::string makerPageVersion() {
    HostServices* host = HostServices::installed();
    return host ? host->getMakerPageVersion() : "";
}

void buttonSound() { SoundManager::getInstance()->playSound(kButtonSound, false, 1.0f, 0.0f, 1.0f); }

// Binds a member function to the scene as a menu callback. The pointer is not counted, because the
// scene owns the items that hold it and a counted one would form a cycle.
template <class F>
engine::MenuItem::Callback handler(TitleLayer* self, F member) {
    return [self, member](engine::Ref* sender) { (self->*member)(sender); };
}

// Uses one frame for both states, so the grey tint is what shows a press. The item takes its
// resting scale from its current one when a press begins, so layoutPortrait may change the scale
// set here.
RefPtr<MenuItemSpriteFrame> greyButton(const char* frame, engine::MenuItem::Callback callback, int tag, float scale) {
    auto item = MenuItemSpriteFrame::create(frame, frame, std::move(callback));
    item->setSelectedColor(engine::Color3B::gray());
    item->setTag(tag);
    item->setScale(scale);
    return item;
}
}  // namespace

// Passing an empty function brings back the system time.
void TitleLayer::setClockForTesting(std::function<time_t()> clock) { clockFunction() = std::move(clock); }

time_t TitleLayer::now() {
    if (auto& clock = clockFunction()) return clock();
    return std::time(nullptr);
}

// Loaded here rather than in init, so the frames exist before any sprite asks for them by name.
TitleLayer::TitleLayer() { engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet); }

TitleLayer::~TitleLayer() {
    // The frames leave the cache before the texture is dropped, so no later lookup finds a frame
    // whose texture is already gone from its own cache.
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
}

bool TitleLayer::init() {
    if (!Scene::init()) return false;
    bestLabelPosition = {0, 0};
    // Decided once. A later resize does not switch layouts, and this flag also tells the badge
    // code which menu holds the buttons.
    isPortrait = GameViewHelper::isOrientationPortrait();
    // The game runs in portrait; in landscape the screen stays empty.
    if (isPortrait)
        initPortraitLayout();
    else
        initLandscapeLayout();
    return true;
}

void TitleLayer::initPortraitLayout() {
    if (auto back = engine::Sprite::createWithSpriteFrameName("title_back.png"))
        addChild(back, kTagBackground, kTagBackground);

    if (auto logo = engine::Sprite::createWithSpriteFrameName("title_title.png")) {
        addChild(logo, kTagLogo, kTagLogo);
        // The starting scale is read once and both steps go to absolute values, so the endless
        // pulse cannot drift. From scale 1 it shrinks to 0.95 by 0.9 in 0.8 s and returns in
        // another 0.8 s.
        float sx = logo->getScaleX(), sy = logo->getScaleY();
        logo->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::ScaleTo::create(0.8f, sx * 0.95f, sy * 0.9f), engine::ScaleTo::create(0.8f, sx, sy)})));
    }

    auto start = greyButton("title_btn_start.png", handler(this, &TitleLayer::startTouched), kTagStart, 1.0f);

    // No image at rest, a grey copy while pressed; it keeps its place in the row and answers taps.
    auto moreNormal = engine::Sprite::create("title_btn_moreapps.png");
    auto moreSelected = engine::Sprite::create("title_btn_moreapps.png");
    if (moreNormal) moreNormal->setOpacity(0);
    if (moreSelected) moreSelected->setColor(engine::Color3B::gray());
    auto moreApps =
        engine::MenuItemSprite::create(moreNormal, moreSelected, handler(this, &TitleLayer::moreAppsTouched));
    moreApps->setTag(kTagMoreApps);

    auto ranking =
        greyButton("title_btn_worldranking.png", handler(this, &TitleLayer::rankingTouched), kTagRanking, 1.0f);
    auto maker =
        greyButton("title_btn_mirelo.png", handler(this, &TitleLayer::mireloMoreAppsTouched), kTagMakerApps, 1.0f);

    auto mainMenu = engine::Menu::create(start.get(), ranking.get());
    addChild(mainMenu, kTagMainMenu, kTagMainMenu);

    auto lowerMenu = engine::Menu::create(moreApps.get(), maker.get());
    addChild(lowerMenu, kTagLowerMenu, kTagLowerMenu);

    // The third argument is the disabled frame, not a callback: the toggle that holds these two
    // icons answers the tap. The empty names leave out the pressed and disabled images.
    auto soundOn = MenuItemSpriteFrame::create("title_icon_speaker_on.png", "", "");
    auto soundOff = MenuItemSpriteFrame::create("title_icon_speaker_off.png", "", "");
    auto sound = engine::MenuItemToggle::createWithCallback(handler(this, &TitleLayer::soundTouched), soundOn.get(),
                                                            soundOff.get());
    sound->setTag(kTagSound);
    SoundManager* sm = SoundManager::getInstance();
    // Index 0 shows the speaker as on, and only when effects and music are both enabled. With just
    // one of them on, the icon starts as off and the first tap turns both on.
    sound->setSelectedIndex(sm->isSoundEnable() && sm->isBackgroundMusicEnable() ? 0 : 1);

    auto help = greyButton("title_icon_help.png", handler(this, &TitleLayer::helpTouched), kTagHelp, 1.0f);
    auto twitter = greyButton("title_icon_twitter.png", handler(this, &TitleLayer::twitterTouched), kTagTwitter, 1.0f);

    // The order of this list is the order of the icons in the row: sound, twitter, help.
    std::vector<engine::MenuItem*> icons;
    for (engine::MenuItem* item :
         {static_cast<engine::MenuItem*>(sound.get()), static_cast<engine::MenuItem*>(twitter.get()),
          static_cast<engine::MenuItem*>(help.get())})
        if (item) icons.push_back(item);
    auto upperMenu = engine::Menu::createWithArray(icons);
    // Done once, since layoutPortrait never rescales the icons. The gap of 10 is counted again
    // there to find the row's width, so the two must agree.
    upperMenu->alignItemsHorizontallyWithPadding(10);
    addChild(upperMenu, kTagUpperMenu, kTagUpperMenu);

    if (auto best = engine::Label::createWithTTF("best 0m", kFont, 17)) {
        best->setTextColor({0, 0, 0, 255});
        // Anchored at its right edge, so a longer score grows to the left and stays inside the
        // window.
        best->setAnchorPoint({1.0f, 0.5f});
        addChild(best, kTagBestLabel, kTagBestLabel);
    }
    layoutPortrait();
}

// Places what initPortraitLayout made for the window as it is now.
void TitleLayer::layoutPortrait() {
    winSize = engine::Director::getInstance()->getWinSize();
    winCenter = {winSize.width * 0.5f, winSize.height * 0.5f};
    setContentSize(winSize);
    const float W = winSize.width, H = winSize.height;
    if (engine::Node* back = getChildByTag(kTagBackground)) {
        engine::Vec2 rate = GameViewHelper::getBGScaleRateFor(engine::Director::getInstance()->getWinSize());
        back->setScale(rate.x, rate.y);
        back->setPosition(winCenter);
    }
    if (engine::Node* logo = getChildByTag(kTagLogo)) logo->setPosition(W * 0.5f, H * 0.58f);

    // Only the four large buttons shrink on a wide screen; the icons keep their size.
    const float buttonScale = GameViewHelper::isAspectRatioWidePortrait() ? 0.9f : 1.0f;
    // On a window 480 high, the main row goes to y 144 and the lower one to 81.6.
    for (auto [menuTag, y] : {std::pair{kTagMainMenu, 0.3f}, std::pair{kTagLowerMenu, 0.17f}}) {
        auto* menu = dynamic_cast<engine::Menu*>(getChildByTag(menuTag));
        if (!menu) continue;
        // Scaled before the row is aligned, so that the spacing is worked out for the new widths.
        for (auto& item : menu->getChildren()) item->setScale(buttonScale);
        menu->alignItemsHorizontallyWithPadding(20);
        menu->setPosition(W * 0.5f, H * y);
    }

    if (engine::Node* upperMenu = getChildByTag(kTagUpperMenu)) {
        // The row starts 10 from the left edge.
        const auto& icons = upperMenu->getChildren();
        engine::Node* sound = upperMenu->getChildByTag(kTagSound);
        engine::Node* twitter = upperMenu->getChildByTag(kTagTwitter);
        const float n = static_cast<float>(icons.size());
        // The twitter icon's width stands for every icon in the row, so the sum below is exact
        // only while they are equally wide.
        const float w = twitter ? twitter->getBoundingBox().size.width : 0;
        const float h = sound ? sound->getBoundingBox().size.height : 0;
        const float top = GameViewHelper::isAspectRatioWidePortrait() ? 30.0f : 60.0f;
        // With three icons 40 wide, the row is 50 * 3 - 10 = 140 wide, so its centre goes to 70 +
        // 10 = 80. In a window 480 high with icons 40 high and top 60, y is 480 - 20 - 60 = 400.
        upperMenu->setPosition(((w + 10) * n - 10) / 2 + 10, H - h / 2 - top);
        // Uses the row's new position, so it must follow the line above; with the row at y 400 the
        // label goes to 410.
        bestLabelPosition = {W - 10, upperMenu->getPositionY() + 10};
    }
    if (engine::Node* best = getChildByTag(kTagBestLabel)) best->setPosition(bestLabelPosition);
    // Last, because the badges take their places from the menus just moved and the buttons just
    // scaled.
    placeBadges();
}

void TitleLayer::onVisibleSizeChanged(engine::Size visible) {
    Scene::onVisibleSizeChanged(visible);
    // An empty landscape screen has nothing to place.
    if (isPortrait) layoutPortrait();
}

// Finds where a badge goes on a button, with inset moving it left from the button's right edge.
// Gives the origin when the menu or the item is absent.
engine::Vec2 TitleLayer::badgeCorner(int itemTag, float inset) const {
    engine::Node* menu = getChildByTag(isPortrait ? kTagLowerMenu : kTagMainMenu);
    engine::Node* item = menu ? menu->getChildByTag(itemTag) : nullptr;
    if (!item) return {};
    // The top right corner of the item, in this scene's coordinates.
    engine::Rect r = item->getBoundingBox();
    // Adding the menu's position is enough while the menu itself is neither scaled nor turned. A
    // menu at (160, 82), an item reaching to (90, 25) and an inset of 10 give (240, 107).
    return menu->getPosition() + engine::Vec2(r.getMaxX() - inset, r.getMaxY());
}

// Does nothing for a badge that is not there, so layoutPortrait can call it before setNewBadge has
// made one.
void TitleLayer::placeBadges() {
    if (engine::Node* badge = getChildByTag(kTagNewBadge))
        badge->setPosition(badgeCorner(kTagMakerApps, badge->getContentSize().width * 0.25f));
    // The content size ignores scale, so the inset stays the same at whatever point of its pulse
    // the badge is moved.
    if (engine::Node* badge = getChildByTag(kTagMoreAppsBadge))
        badge->setPosition(badgeCorner(kTagMoreApps, badge->getContentSize().width * 0.1f));
}

void TitleLayer::onEnter() {
    Scene::onEnter();
    onSceneEnter(GameSceneCode::Title);
    long long best = PrivateUserDefault::getNormalBestScore(1);
    // Read again at each entry, so a record set since then shows. 125 becomes "125m"; anything
    // below 1 leaves the label blank, replacing the text it was made with.
    if (engine::Label* label = getBestLabel()) label->setString(best >= 1 ? std::to_string(best) + "m" : "");
    allUpperIconMenuVisible(getIsNeedToDisplay());
    SoundManager::getInstance()->playBackgroundMusic(kMusic, true);
}

void TitleLayer::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
    // Here rather than in onEnter, so the badges appear only once the fade into this screen is
    // over.
    setNewBadge();
    allUpperIconMenuVisible(getIsNeedToDisplay());
}

void TitleLayer::onExit() {
    engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this, false);
    Scene::onExit();
}

void TitleLayer::setNewBadge() {
    engine::Node* menu = getChildByTag(isPortrait ? kTagLowerMenu : kTagMainMenu);
    if (!menu) return;

    // Where the host can tell what the maker's-apps button opens, it is new when that page has
    // changed since the player last opened it. Elsewhere the dates decide; a clock set back
    // before the last look gives a negative difference: not due.
    const std::string page = makerPageVersion();
    const time_t lastView = PrivateUserDefault::getLastViewDateMoreApps();
    // By dates, a last look older than the release date is due however recent it is. By version,
    // any difference counts: "3" stored against a page now at "4" is due, and equal strings are
    // not.
    const bool due = page.empty()
                         ? lastView < CommonFunction::getEntryReleaseDate() || now() - lastView > kNewBadgeAfterSeconds
                         : PrivateUserDefault::getLastViewVersionMoreApps() != page;
    engine::Node* maker = menu->getChildByTag(kTagMakerApps);
    // Once per visit, however often the transition ends.
    if (due && maker && !getChildByTag(kTagNewBadge)) {
        if (auto badge = engine::Sprite::createWithSpriteFrameName("title_new.png")) {
            addChild(badge, kTagNewBadge, kTagNewBadge);
        }
    }

    engine::Node* more = menu->getChildByTag(kTagMoreApps);
    if (more && !getChildByTag(kTagMoreAppsBadge)) {
        if (auto badge = engine::Sprite::createWithSpriteFrameName("title_badge.png")) {
            // Kept at zero opacity, so neither it nor its pulse is seen; its tag still stops a
            // second one from being added.
            badge->setOpacity(0);
            addChild(badge, kTagMoreAppsBadge, kTagMoreAppsBadge);
            badge->runAction(engine::RepeatForever::create(
                engine::Sequence::create({engine::ScaleTo::create(0.8f, 0.8f), engine::ScaleTo::create(0.8f, 1.0f)})));
        }
    }
    // The layout ran before these badges existed, so they need placing now.
    placeBadges();
}

// Only ever shows icons: false leaves them as they are and hides nothing.
void TitleLayer::allUpperIconMenuVisible(bool visible) {
    engine::logDebug("loaded");
    if (!visible) return;
    if (engine::Node* menu = getChildByTag(kTagUpperMenu))
        for (auto& item : menu->getChildren())
            if (!item->isVisible()) item->setVisible(true);
}

// Null when the label was never made, as in landscape or when its font did not load, so callers
// must check.
engine::Label* TitleLayer::getBestLabel() const { return dynamic_cast<engine::Label*>(getChildByTag(kTagBestLabel)); }

void TitleLayer::gameStart(GameMode mode) {
    // A tap made while the run's art is still on its way opens the run when it comes, if the
    // title is still up then.
    ArtArrival::whenReady([keep = RefPtr<TitleLayer>(this), mode] {
        // The captured reference keeps this object valid even after another scene has replaced it,
        // which is what makes the question possible here.
        if (!keep->isRunning()) return;
        auto next = GameScene::sceneWithGameMode(mode);
        // Without a new scene the title stays up.
        if (!next) return;
        engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(0.8f, next));
    });
}

void TitleLayer::startTouched(engine::Ref*) {
    // Stopped at the tap, not when the run opens, so the title is silent while the art is awaited.
    SoundManager::getInstance()->stopBackgroundMusic();
    buttonSound();
    reportFlurryWithEvent("T_GAME_START");
    gameStart(GameMode::Normal);
}

void TitleLayer::rankingTouched(engine::Ref*) {
    buttonSound();
    rankingShowLeaderBoard(1);
    reportFlurryWithEvent("T_WORLD_RANKING");
    showOptionalAdRank();
}

void TitleLayer::mireloMoreAppsTouched(engine::Ref*) {
    buttonSound();
    launchWebView("mirelo_appinfo");
    // Goes through now(), so a test's clock sets the stored date just as it decides when the badge
    // is due.
    PrivateUserDefault::setLastViewDateMoreApps(static_cast<int>(now()));
    // An unknown version leaves the stored one alone; the date above is written either way, so
    // both rules in setNewBadge see this visit.
    if (const std::string page = makerPageVersion(); !page.empty())
        PrivateUserDefault::setLastViewVersionMoreApps(page);
    // After both writes, so that one commit covers them.
    GameStore::commit();
    // Taken off at once, without waiting for the next time the title is entered.
    removeChildByTag(kTagNewBadge);
    reportFlurryWithEvent("T_MIRELO_APPS");
}

void TitleLayer::moreAppsTouched(engine::Ref*) {
    buttonSound();
    engine::log("TitleLayer::moreAppsTouched");
    showWallAd();
    reportFlurryWithEvent("T_RECOMMEND_BUTTON");
}

void TitleLayer::soundTouched(engine::Ref*) {
    // The toggle has already moved to its new index.
    engine::Node* menu = getChildByTag(kTagUpperMenu);
    if (!menu) return;
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(menu->getChildByTag(kTagSound));
    if (!toggle) return;
    engine::log("%s toggle.selected:%d", "soundTouched", static_cast<int>(toggle->getSelectedIndex()));
    SoundManager* sm = SoundManager::getInstance();
    // Follows the indices set up in initPortraitLayout: a tap on the lit speaker has moved the
    // toggle from 0 to 1 and so takes the other branch. Effects and music are switched together in
    // both.
    if (toggle->getSelectedIndex() == 0) {
        sm->setSoundEnable(true);
        sm->setBackgroundMusicEnable(true);
        sm->playBackgroundMusic(kMusic, true);
        reportFlurryWithEvent("T_SOUND_ON");
    } else {
        sm->setSoundEnable(false);
        sm->setBackgroundMusicEnable(false);
        sm->stopBackgroundMusic();
        reportFlurryWithEvent("T_SOUND_OFF");
    }
}

void TitleLayer::helpTouched(engine::Ref*) {
    buttonSound();
    reportFlurryWithEvent("T_HELP");
    // One help screen at a time; while it is up it takes every tap anyway.
    ArtArrival::whenReady([keep = RefPtr<TitleLayer>(this)] {
        // The wait may outlast the title, and help must not be added to a scene that has been
        // left.
        if (!keep->isRunning()) return;
        // Checked when the art is ready, not at the tap: two taps during the wait queue two
        // callbacks, and the second finds the layer the first one added.
        if (!keep->getChildByTag(kTagHelpLayer))
            if (auto help = HelpLayer::create()) keep->addChild(help, kTagHelpLayer, kTagHelpLayer);
        keep->allUpperIconMenuVisible(getIsNeedToDisplay());
    });
}

void TitleLayer::twitterTouched(engine::Ref*) {
    buttonSound();
    reportFlurryWithEvent("T_TWITTER");
    // A host that could not send the picture gets the text alone, and nothing is captured.
    if (HostServices* host = HostServices::installed(); host && !host->getCanShareImages()) {
        // The message is a temporary that lives until the end of this statement, so its pointer is
        // good only during the call.
        launchTwitterWithMessage(shareMessage().c_str());
        return;
    }
    // Shown only on the capture path, after the early return above; afterCaptured hides it again.
    showIndicator();
    // Copied into the callback, so the scene survives until the capture reports back, even if it
    // is replaced meanwhile.
    RefPtr<TitleLayer> keep(this);
    engine::Director::getInstance()->captureScreen(
        [keep](bool succeeded, const std::string& path) { keep->afterCaptured(succeeded, path); }, kCaptureFile);
}

void TitleLayer::afterCaptured(bool succeeded, const std::string& path) {
    // Before the result is looked at, so a failed capture does not leave the indicator up.
    hideIndicator();
    const std::string message = shareMessage();
    // A capture that failed leaves no picture to attach: share the text alone.
    if (!succeeded || path.empty())
        launchTwitterWithMessage(message.c_str());
    else
        launchTwitterWithImage(message.c_str(), path.c_str());
}

std::string TitleLayer::shareMessage() {
    // ゲ, で and ず are each the unvoiced kana followed by the combining voiced sound mark.
    static const char* const kBody =
        "\u8D85\u30B7\u30E5\u30FC\u30EB\u30B1\u3099\u30FC\u30E0w\u300C\u30CC\u30D7\u30AB\u300D\u4F55m\u307E"
        "\u3066\u3099\u68D2\u306B\u5F53\u305F\u3089\u3059\u3099\u306B\u9032\u3081\u308B\uFF1F";
    static const char* const kTags = "\n#\u30DF\u30EC\u30ED #Mirelo #\u30CC\u30D7\u30AB";
    // The tags bring their own leading line break, so the message, the tags and the store link
    // each start on a new line, with the link last.
    return std::string(kBody) + kTags + "\n" + getStoreLink();
}
