#include "Screens/ClearLayer.h"

#include <algorithm>

#include "Platform/NativeBridge.h"
#include "Platform/StoreLink.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Screens/TitleLayer.h"
#include "Utils/GameViewHelper.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/SoundManager.h"
#include "Utils/VisibleRect.h"
#include "engine/core/Director.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/TransitionFade.h"

using engine::RefPtr;

namespace {
constexpr const char* kFont = "fonts/Mirelo_Basic.ttf";
constexpr const char* kMusic = "BGM_Result.mp3";
constexpr const char* kReviewKey = "callReviewPopup";

void buttonSound() { SoundManager::getInstance()->playSound("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f); }

// The look of one caption-number-unit group.
struct GroupStyle {
    long long value;
    float numberSize, unitSize;
    const char* caption;
    float captionSize;
    int captionTag, numberTag, unitTag;
};

// Room between glyphs, in points: the unit after its digits, and the caption above them.
constexpr float kUnitGap = 2, kCaptionGap = 4;
// From the panel's edges to the glyphs: clear of its rim (a line 6 points in) and, at the
// top of the row, of the wire drawn across it 57 points above its bottom.
constexpr float kPanelSide = 14, kPanelBottom = 13;
// Between the score and the best.
constexpr float kGroupGap = 12;

RefPtr<engine::Label> label(const std::string& text, float size, engine::TextHAlignment h) {
    return engine::Label::createWithTTF(text, kFont, size, engine::Size(), h, engine::TextVAlignment::Bottom);
}

struct Group {
    RefPtr<engine::LayerColor> layer;
    engine::Label *caption = nullptr, *number = nullptr, *unit = nullptr;
};

// Puts a label so that its glyphs' box has its lower-left corner at (x, y).
void placeInk(engine::Label* l, float x, float y) {
    const engine::Rect ink = l->getInkRect();
    l->setAnchorPoint({0, 0});
    l->setPosition(x - ink.origin.x, y - ink.origin.y);
}

// A transparent layer holding the three labels, laid out by the boxes of their glyphs (the line
// boxes hold the font's ascent and descent, which let "BEST" sit on the digits): the digits and
// the unit on one baseline, the caption centred above them. The layer is the box of all the
// glyphs, its corner at the origin.
Group buildGroup(const GroupStyle& s) {
    Group g;
    auto number = label(std::to_string(s.value), s.numberSize, engine::TextHAlignment::Right);
    auto unit = label("m", s.unitSize, engine::TextHAlignment::Left);
    auto caption = label(s.caption, s.captionSize, engine::TextHAlignment::Center);
    g.layer = engine::LayerColor::create(engine::Color4B{0, 0, 0, 0});
    if (!number || !unit || !caption || !g.layer) return g;
    const engine::Size n = number->getInkRect().size, u = unit->getInkRect().size, c = caption->getInkRect().size;
    const float row = n.width + kUnitGap + u.width;
    const float width = std::max(row, c.width);
    const float rowHeight = std::max(n.height, u.height);
    placeInk(number, (width - row) / 2, 0);
    placeInk(unit, (width - row) / 2 + n.width + kUnitGap, 0);
    const bool captioned = c.width > 0;
    if (captioned) {
        placeInk(caption, (width - c.width) / 2, rowHeight + kCaptionGap);
    } else {
        caption->setAnchorPoint({0.5f, 0});
        caption->setPosition(width / 2, rowHeight);
    }
    g.layer->setContentSize({width, captioned ? rowHeight + kCaptionGap + c.height : rowHeight});
    g.layer->addChild(caption, s.captionTag, s.captionTag);
    g.layer->addChild(number, s.numberTag, s.numberTag);
    g.layer->addChild(unit, s.unitTag, s.unitTag);
    g.caption = caption;
    g.number = number;
    g.unit = unit;
    return g;
}
}  // namespace

RefPtr<engine::Scene> ClearLayer::sceneWithResult(GameMode mode, long long score, bool watched) {
    auto scene = engine::Scene::create();
    if (auto layer = createWithResult(mode, score, watched)) scene->addChild(layer, 1, 1);
    return scene;
}

RefPtr<ClearLayer> ClearLayer::createWithResult(GameMode mode, long long score, bool watched) {
    return engine::createWith<ClearLayer>([&](ClearLayer& l) { return l.initWithResult(mode, score, watched); });
}

ClearLayer::ClearLayer() { engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet); }

ClearLayer::~ClearLayer() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
}

bool ClearLayer::initWithResult(GameMode mode, long long score, bool watchedRun) {
    if (!Layer::init()) return false;
    gameMode = mode;
    watched = watchedRun;
    scorePoint = score;
    winSize = engine::Director::getInstance()->getWinSize();
    winCenter = {winSize.width * 0.5f, winSize.height * 0.5f};
    isPortrait = GameViewHelper::isOrientationPortrait();
    // One layout, whatever the orientation.
    initPortraitLayoutNew();
    if (watched) GameScene::addReplayMark(this, kTagReplayMark);
    return true;
}

void ClearLayer::initPortraitLayoutNew() {
    const bool wide = GameViewHelper::isAspectRatioWidePortrait();
    buttonScale = wide ? 0.9f : 1.0f;

    if (auto back = engine::Sprite::createWithSpriteFrameName("new/ending_back.png")) {
        engine::Vec2 rate = GameViewHelper::getBGScaleRateFor(winSize);
        back->setScale(rate.x, rate.y);
        back->setPosition(winCenter);
        addChild(back, kTagBackground, kTagBackground);
    }

    auto button = [this](const char* frame, void (ClearLayer::*handler)(engine::Ref*)) {
        auto item = MenuItemSpriteFrame::create(frame, frame, [this, handler](engine::Ref* s) { (this->*handler)(s); });
        item->setSelectedColor(engine::Color3B::gray());
        item->setAnchorPoint({0.5f, 0});
        item->setScale(buttonScale);
        return item;
    };
    auto title = button("new/ending_btn_title.png", &ClearLayer::titleTouched);
    auto retry = button("new/ending_btn_retry.png", &ClearLayer::retryTouched);
    const float buttonHeight = retry->getBoundingBox().size.height;
    auto share = button("new/ending_btn_twitter.png", &ClearLayer::twitterTouched);

    // The buttons stand on the menu's y.
    auto menu = engine::Menu::create(title.get(), retry.get(), share.get());
    menu->setPosition(winCenter.x, wide ? 135.0f : 270.0f);
    menu->alignItemsHorizontallyWithPadding(20);
    addChild(menu, kTagMenu, kTagMenu);
    const float rowTop = menu->getPositionY() + buttonHeight;

    panelBox = engine::Rect(0, rowTop, winSize.width, 0);
    if (auto panel = engine::Sprite::createWithSpriteFrameName("new/ending_detailback.png")) {
        const float ph = panel->getBoundingBox().size.height;
        panel->setPosition(winCenter.x, winSize.height - 110 - ph / 2);
        // Never into the button row: then 10 above it.
        if (panel->getBoundingBox().getMinY() < rowTop) panel->setPosition(winCenter.x, rowTop + 10 + ph / 2);
        addChild(panel, kTagPanel, kTagPanel);
        panelBox = panel->getBoundingBox();
    }

    // The best first: the score makes room for it.
    setBestScoreLabelNew(panelBox.getMinY() + kPanelBottom);
    setScoreLabelNew(panelBox.getMinY() + kPanelBottom);

    if (auto badge = engine::Sprite::createWithSpriteFrameName("new/ending_newrecord.png")) {
        const float h = badge->getBoundingBox().size.height;
        badge->setPosition(panelBox.size.width * 0.7f, panelBox.getMaxY() - h * 0.3f);
        badge->setScale(0.9f);
        badge->setVisible(false);
        addChild(badge, kTagNewRecord, kTagNewRecord);
    }
}

void ClearLayer::onVisibleSizeChanged(engine::Size visible) {
    // Built again for the new window; what the screen has shown (a record, the burst) stays.
    winSize = visible;
    winCenter = {winSize.width * 0.5f, winSize.height * 0.5f};
    setContentSize(visible);
    engine::Node* badge = getChildByTag(kTagNewRecord);
    const bool record = badge && badge->isVisible();
    for (int tag : {kTagBackground, kTagMenu, kTagPanel, kTagScoreGroup, kTagBestGroup, kTagNewRecord})
        removeChildByTag(tag);
    initPortraitLayoutNew();
    if (engine::Node* shown = getChildByTag(kTagNewRecord)) shown->setVisible(record);
    if (engine::Node* burst = getChildByTag(kTagParticle))
        burst->setPosition(VisibleRect::top() + engine::Vec2(0, 150));
}

void ClearLayer::setScoreLabelNew(float y) {
    Group g = buildGroup({scorePoint, 35, 30, "", 20, kTagScoreTitle, kTagScore, kTagScoreUnit});
    if (!g.number) return;
    scoreTitleLabel = g.caption;
    scoreLabel = g.number;
    scorePtLabel = g.unit;
    // Centred on the visible area, unless that comes too near the best: then left of it, and
    // smaller where even the panel's width is not enough.
    const float width = g.layer->getContentSize().width;
    const float left = panelBox.getMinX() + kPanelSide;
    float right = panelBox.getMaxX() - kPanelSide;
    if (engine::Node* best = getChildByTag(kTagBestGroup)) right = best->getPositionX() - kGroupGap;
    float x = VisibleRect::center().x - width / 2;
    if (x + width > right) x = right - width;
    if (x < left) {
        x = left;
        if (width > 0 && right > left) g.layer->setScale(std::min(1.0f, (right - left) / width));
    }
    g.layer->setPosition(x, y);
    addChild(g.layer, kTagScoreGroup, kTagScoreGroup);
}

void ClearLayer::setBestScoreLabelNew(float y) {
    Group g =
        buildGroup({GameScene::getBestPoint(gameMode, 1), 22, 18, "BEST", 18, kTagBestTitle, kTagBest, kTagBestUnit});
    if (!g.number) return;
    bestTitleLabel = g.caption;
    bestLabel = g.number;
    bestPtLabel = g.unit;
    // Inside the panel's right edge, clear of its rim.
    g.layer->setPosition(panelBox.getMaxX() - kPanelSide - g.layer->getContentSize().width, y);
    addChild(g.layer, kTagBestGroup, kTagBestGroup);
}

void ClearLayer::onEnter() {
    Layer::onEnter();
    onSceneEnter(GameSceneCode::Result);
    engine::Node* badge = getChildByTag(kTagNewRecord);
    if (!badge || resultShown || watched) return;
    resultShown = true;
    // The game scene has already put this run into the table.
    const long long best = GameScene::getBestPoint(gameMode, 1);
    const bool record = scorePoint >= 1 && scorePoint >= best;
    badge->setVisible(record);
    if (!record) return;
    particleEnding();
    scheduleOnce([this](float dt) { callReviewPopup(dt); }, 1.0f, kReviewKey);
}

void ClearLayer::particleEnding() {
    auto burst = engine::ParticleSystem::create("ending_particle.plist");
    if (!burst) return;
    burst->setPosition(VisibleRect::top() + engine::Vec2(0, 150));
    addChild(burst, kTagParticle, kTagParticle);
}

void ClearLayer::callReviewPopup(float) { showReviewPopup(); }

void ClearLayer::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    SoundManager::getInstance()->playBackgroundMusic(kMusic, true);
    if (gameCounted || watched) return;
    gameCounted = true;
    showInterstitialAd();
}

void ClearLayer::showInterstitialAd() {
    // The death counted the play, with its scores (GameStore::commitDeath).
    const int count = PrivateUserDefault::getPlayCount();
    reportFlurryWithGameCount(count);
    showOptionalAd(count);
}

void ClearLayer::onExit() {
    engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this, false);
    Layer::onExit();
}

void ClearLayer::titleTouched(engine::Ref* sender) {
    // A second tap finds the button disabled.
    if (auto* item = dynamic_cast<engine::MenuItem*>(sender)) item->setEnabled(false);
    SoundManager::getInstance()->stopBackgroundMusic();
    buttonSound();
    if (!watched) reportFlurryWithEvent("E_TITLE_BUTTON");
    if (!watched) showOptionalAdRank();
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(0.8f, TitleLayer::scene()));
}

void ClearLayer::retryTouched(engine::Ref*) {
    SoundManager::getInstance()->stopBackgroundMusic();
    buttonSound();
    if (!watched) reportFlurryWithEvent("E_RETRY_BUTTON");
    // The title starts only the normal mode, and so does a retry.
    if (auto next = GameScene::sceneWithGameMode(GameMode::Normal))
        engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(0.8f, next));
}

void ClearLayer::twitterTouched(engine::Ref*) {
    buttonSound();
    if (!watched) reportFlurryWithEvent("E_TWITTER");
    launchTwitterWithMessage(shareMessage(scorePoint).c_str());
}

std::string ClearLayer::shareMessage(long long score) {
    // で is て followed by the combining voiced sound mark.
    static const char* const kBefore = "\u30CC\u30D7\u30AB\u901A\u3057";
    static const char* const kAfter = "m\u307E\u3066\u3099\u6210\u529Fwww";
    static const char* const kTags = "\n#\u30DF\u30EC\u30ED #Mirelo #\u30CC\u30D7\u30AB";
    return std::string(kBefore) + std::to_string(score) + kAfter + kTags + "\n" + getStoreLink();
}
