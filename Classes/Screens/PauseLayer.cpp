#include "Screens/PauseLayer.h"

#include "Platform/NativeBridge.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Utils/VisibleRect.h"
#include "engine/core/Director.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using engine::RefPtr;

RefPtr<PauseLayer> PauseLayer::create(PauseDelegate* delegate, bool flag) {
    return engine::create<PauseLayer>(delegate, flag);
}

PauseLayer::PauseLayer() { engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet); }

PauseLayer::~PauseLayer() { engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet); }

bool PauseLayer::init(PauseDelegate* d, bool) {
    if (!ModalLayer::init()) return false;
    delegate = d;
    engine::Size win = engine::Director::getInstance()->getWinSize();

    auto dim = engine::LayerColor::create(engine::Color4B{0, 0, 0, 128}, win.width, win.height);
    dim->setPosition(0, 0);
    addChild(dim, kTagDim, kTagDim);

    // Invisible: it only marks where the buttons go.
    engine::Vec2 at(VisibleRect::center().x, win.height * 0.3f);
    if (auto anchor = engine::Sprite::createWithSpriteFrameName("main_pause.png")) {
        anchor->setAnchorPoint({0.5f, 0.5f});
        anchor->setOpacity(0);
        anchor->setPosition(at);
        addChild(anchor, kTagAnchor, kTagAnchor);
    }

    auto button = [this](const char* frame, void (PauseLayer::*handler)(engine::Ref*), int tag) {
        auto item = MenuItemSpriteFrame::create(frame, frame, [this, handler](engine::Ref* s) { (this->*handler)(s); });
        item->setSelectedColor(engine::Color3B::gray());
        item->setTag(tag);
        return item;
    };
    auto backGame = button("main_btn_backgame.png", &PauseLayer::restartTouched, kTagBackGame);
    auto backTitle = button("main_btn_backtitle.png", &PauseLayer::titleTouched, kTagBackTitle);
    auto upper = engine::Menu::create(backGame.get(), backTitle.get());
    upper->alignItemsHorizontallyWithPadding(15);
    upper->setPosition(at);
    addChild(upper, kTagUpperMenu, kTagUpperMenu);

    auto moreApps = button("main_btn_mirelo.png", &PauseLayer::moreAppsTouched, kTagMoreApps);
    auto lower = engine::Menu::create(moreApps.get());
    moreApps->setPosition(0, 0);
    lower->setPosition(at.x, at.y - moreApps->getBoundingBox().size.height - 10);
    addChild(lower, kTagLowerMenu, kTagLowerMenu);
    return true;
}

engine::Menu* PauseLayer::getMenu() const { return dynamic_cast<engine::Menu*>(getChildByTag(kTagUpperMenu)); }

void PauseLayer::restartTouched(engine::Ref* sender) {
    RefPtr<PauseLayer> keep(this);
    onSceneEnter(GameSceneCode::Game);
    if (delegate) delegate->restartTouched();
    menuCloseCallBack(sender);
}

void PauseLayer::titleTouched(engine::Ref* sender) {
    RefPtr<PauseLayer> keep(this);
    if (auto* item = dynamic_cast<engine::MenuItem*>(sender)) item->setEnabled(false);
    onSceneEnter(GameSceneCode::Title);
    if (delegate) delegate->titleTouched();
    showOptionalAdRank();
    menuCloseCallBack(sender);
}

void PauseLayer::moreAppsTouched(engine::Ref*) {
    if (delegate) delegate->moreAppsTouched();
}
