/*
 * Lays a half-dark cover and two rows of buttons over the game and passes the player's choice to a
 * PauseDelegate. The constructor loads the sprite sheet, so its frames are there when init builds
 * the buttons, and the destructor takes them out of the shared cache. init makes the nodes once;
 * layout only moves and sizes them, so it can be repeated for a new window size. The two back
 * buttons report the scene, tell the delegate and then close the layer, while the third leaves it
 * open.
 */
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
    // Kept as a plain pointer, so the delegate must outlive this layer or at least its last button
    // press.
    delegate = d;
    auto dim = engine::LayerColor::create(engine::Color4B{0, 0, 0, 128});
    dim->setPosition(0, 0);
    addChild(dim, kTagDim, kTagDim);

    // Invisible: it only marks where the buttons go.
    if (auto anchor = engine::Sprite::createWithSpriteFrameName("main_pause.png")) {
        anchor->setAnchorPoint({0.5f, 0.5f});
        anchor->setOpacity(0);
        addChild(anchor, kTagAnchor, kTagAnchor);
    }

    // Both states use the same frame, so the grey tint alone shows a press. The callback holds a
    // plain this: the item belongs to the layer, and a counted reference would keep the two alive
    // in a cycle.
    auto button = [this](const char* frame, void (PauseLayer::*handler)(engine::Ref*), int tag) {
        auto item = MenuItemSpriteFrame::create(frame, frame, [this, handler](engine::Ref* s) { (this->*handler)(s); });
        item->setSelectedColor(engine::Color3B::gray());
        item->setTag(tag);
        return item;
    };
    auto backGame = button("main_btn_backgame.png", &PauseLayer::restartTouched, kTagBackGame);
    auto backTitle = button("main_btn_backtitle.png", &PauseLayer::titleTouched, kTagBackTitle);
    auto upper = engine::Menu::create(backGame.get(), backTitle.get());
    // Spaces the items around the menu's origin, so layout needs to move only the menu.
    upper->alignItemsHorizontallyWithPadding(15);
    addChild(upper, kTagUpperMenu, kTagUpperMenu);

    auto moreApps = button("main_btn_mirelo.png", &PauseLayer::moreAppsTouched, kTagMoreApps);
    auto lower = engine::Menu::create(moreApps.get());
    moreApps->setPosition(0, 0);
    addChild(lower, kTagLowerMenu, kTagLowerMenu);
    layout();
    return true;
}

void PauseLayer::layout() {
    engine::Size win = engine::Director::getInstance()->getWinSize();
    setContentSize(win);
    if (engine::Node* dim = getChildByTag(kTagDim)) dim->setContentSize(win);
    engine::Vec2 at(VisibleRect::center().x, win.height * 0.3f);
    if (engine::Node* anchor = getChildByTag(kTagAnchor)) anchor->setPosition(at);
    if (engine::Node* upper = getChildByTag(kTagUpperMenu)) upper->setPosition(at);
    if (engine::Node* lower = getChildByTag(kTagLowerMenu)) {
        engine::Node* moreApps = lower->getChildByTag(kTagMoreApps);
        // Drops the lower row by one button height plus 10: with the upper row at y 144 and a
        // button 50 high, it lands at 84.
        lower->setPosition(at.x, at.y - (moreApps ? moreApps->getBoundingBox().size.height : 0) - 10);
    }
}

engine::Menu* PauseLayer::getMenu() const { return dynamic_cast<engine::Menu*>(getChildByTag(kTagUpperMenu)); }

void PauseLayer::restartTouched(engine::Ref* sender) {
    // The delegate may drop the layer during its call; this reference keeps it valid for the close
    // that follows.
    RefPtr<PauseLayer> keep(this);
    onSceneEnter(GameSceneCode::Game);
    if (delegate) delegate->restartTouched();
    menuCloseCallBack(sender);
}

void PauseLayer::titleTouched(engine::Ref* sender) {
    RefPtr<PauseLayer> keep(this);
    // A disabled item ignores activate, so a second tap cannot report the title twice.
    if (auto* item = dynamic_cast<engine::MenuItem*>(sender)) item->setEnabled(false);
    onSceneEnter(GameSceneCode::Title);
    if (delegate) delegate->titleTouched();
    showOptionalAdRank();
    menuCloseCallBack(sender);
}

void PauseLayer::moreAppsTouched(engine::Ref*) {
    if (delegate) delegate->moreAppsTouched();
}
