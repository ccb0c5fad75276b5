#include "Screens/MenuItemSpriteFrame.h"

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"

using engine::RefPtr;

namespace {
constexpr float kPressDuration = 0.1f;

RefPtr<engine::Sprite> spriteFor(const std::string& frameName) {
    if (frameName.empty()) return {};
    return engine::Sprite::createWithSpriteFrameName(frameName);
}
}  // namespace

RefPtr<MenuItemSpriteFrame> MenuItemSpriteFrame::create(const std::string& normal, const std::string& selected,
                                                        Callback callback) {
    return create(normal, selected, std::string(), std::move(callback));
}

RefPtr<MenuItemSpriteFrame> MenuItemSpriteFrame::create(const std::string& normal, const std::string& selected,
                                                        const std::string& disabled) {
    return create(normal, selected, disabled, Callback());
}

RefPtr<MenuItemSpriteFrame> MenuItemSpriteFrame::create(const std::string& normal, const std::string& selected,
                                                        const std::string& disabled, Callback callback) {
    return engine::createWith<MenuItemSpriteFrame>([&](MenuItemSpriteFrame& item) {
        return item.initWithFrameNames(normal, selected, disabled, std::move(callback));
    });
}

bool MenuItemSpriteFrame::initWithFrameNames(const std::string& normal, const std::string& selected,
                                             const std::string& disabled, Callback callback) {
    // A frame missing from the cache leaves that image out (the sprite logs it); the item is
    // still made.
    RefPtr<engine::Sprite> n = spriteFor(normal), s = spriteFor(selected), d = spriteFor(disabled);
    initWithNormalSprite(n, s, d, std::move(callback));
    return true;
}

void MenuItemSpriteFrame::selected() {
    MenuItemSprite::selected();
    if (!isEnabled()) return;
    if (getActionByTag(kPressActionTag)) {
        // The release of an earlier press is still animating: what it returns to is the rest.
        stopActionByTag(kPressActionTag);
    } else if (!pressed) {
        restingScale = {getScaleX(), getScaleY()};
        restingColor = getColor();
    }
    hasResting = true;
    pressed = true;
    RefPtr<engine::Action> scale = engine::ScaleTo::create(kPressDuration, restingScale.x * selectedScaleRatio,
                                                           restingScale.y * selectedScaleRatio);
    scale->setTag(kPressActionTag);
    runAction(scale);
    setColor(selectedColor);
}

void MenuItemSpriteFrame::unselected() {
    MenuItemSprite::unselected();
    // Only a press that began while enabled has a look to undo; one whose item was disabled
    // meanwhile is still undone, or the item would stay tinted.
    if (!pressed) return;
    pressed = false;
    stopActionByTag(kPressActionTag);
    RefPtr<engine::Action> scale = engine::ScaleTo::create(kPressDuration, restingScale.x, restingScale.y);
    scale->setTag(kPressActionTag);
    runAction(scale);
    setColor(restingColor);
}

void MenuItemSpriteFrame::activate() {
    if (!isEnabled()) return;
    stopActionByTag(kPressActionTag);
    if (hasResting) {
        // The callback sees the item at rest, even when it captures the screen at once.
        setScale(restingScale.x, restingScale.y);
        setColor(restingColor);
    }
    MenuItemSprite::activate();
}
