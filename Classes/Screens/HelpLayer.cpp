/*
 * Shows the help picture over a window-sized button and takes it down again with a fade. init
 * creates the children under fixed tags and layout finds them by tag, so layout can run again
 * after a resize without rebuilding anything. A tap goes to closeHelp, whose fades end in
 * removeHelp, which detaches the layer and reports the scene held in backSceneCode. The keys text
 * is shared by all instances and read only in init, so it must be set before a layer is created.
 */
#include "Screens/HelpLayer.h"

#include <algorithm>

#include "Screens/MenuItemSpriteFrame.h"
#include "Utils/GameViewHelper.h"
#include "Utils/VisibleRect.h"
#include "engine/actions/Action.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

using engine::RefPtr;

namespace {
// One page; the layer would lay out more side by side.
const char* const kPageFrames[] = {"help_help.png"};
const char* const kFont = "fonts/Mirelo_Basic.ttf";

// Built on first use, so even a call made during static initialisation finds a constructed string.
std::string& keysText() {
    static std::string text;
    return text;
}
}  // namespace

void HelpLayer::setKeysText(const std::string& text) { keysText() = text; }
const std::string& HelpLayer::getKeysText() { return keysText(); }

bool HelpLayer::init() {
    if (!Layer::init()) return false;
    onSceneEnter(GameSceneCode::Help);
    backSceneCode = GameSceneCode::Title;

    // Stretched to the whole window, so a tap anywhere presses it.
    auto back = MenuItemSpriteFrame::create("help_back.png", "help_back.png",
                                            [this](engine::Ref* sender) { closeHelp(sender); });
    // Relative to the menu, which layout moves to the window's centre.
    back->setPosition(0, 0);
    auto menu = engine::Menu::create(back.get());
    addChild(menu, kTagBackMenu, kTagBackMenu);

    for (const char* frame : kPageFrames) {
        auto page = engine::Sprite::createWithSpriteFrameName(frame);
        // A missing frame is skipped here, so pages holds no null and layout's index leaves no
        // gap.
        if (!page) continue;
        addChild(page, kTagPage, kTagPage);
        pages.push_back(page);
    }
    if (!keysText().empty()) {
        auto keys = engine::Label::createWithTTF(keysText(), kFont, 13, engine::Size(), engine::TextHAlignment::Center,
                                                 engine::TextVAlignment::Bottom);
        if (keys) {
            keys->setTextColor({255, 247, 230, 255});
            // Anchored at the bottom centre, so extra lines grow upward from the margin layout
            // sets.
            keys->setAnchorPoint({0.5f, 0});
            addChild(keys, kTagKeys, kTagKeys);
        }
    }
    layout();
    return true;
}

void HelpLayer::layout() {
    engine::Vec2 center = VisibleRect::center();
    engine::Rect visible = VisibleRect::getVisibleRect();
    engine::Vec2 rate = GameViewHelper::getBGScaleRateFor(visible.size);
    setContentSize(visible.size);
    if (auto* menu = dynamic_cast<engine::Menu*>(getChildByTag(kTagBackMenu))) {
        menu->setPosition(center);
        for (auto& back : menu->getChildren()) back->setScale(rate.x, rate.y);
    }
    int index = 0;
    for (auto& page : pages) {
        // With a window 320 wide and centred at 160, page 0 sits at x 160 and a second one at 480,
        // just outside the view.
        page->setPosition(center.x + visible.size.width * index, center.y);
        // The smaller rate on both axes keeps the picture's proportions: rates 1.2 and 1.5 give
        // 1.2. The button above is stretched by each rate separately.
        page->setScale(std::min(rate.x, rate.y));
        ++index;
    }
    if (engine::Node* keys = getChildByTag(kTagKeys)) keys->setPosition(center.x, visible.origin.y + 12);
}

void HelpLayer::closeHelp(engine::Ref*) {
    if (engine::Node* keys = getChildByTag(kTagKeys)) keys->runAction(engine::FadeOut::create(0.2f));
    // Also ends in removeHelp, so the layer still closes, after 0.3 s, when no page could be made.
    if (engine::Node* menu = getChildByTag(kTagBackMenu))
        menu->runAction(engine::Sequence::create(
            {engine::FadeOut::create(0.3f), engine::CallFunc::create([this] { removeHelp(); })}));
    // The first page found fades faster; its end removes the layer and, with it, the other fade.
    for (int tag : {static_cast<int>(kTagPage), kTagPage + 1}) {
        if (engine::Node* page = getChildByTag(tag)) {
            page->runAction(engine::Sequence::create(
                {engine::FadeOut::create(0.2f), engine::CallFunc::create([this] { removeHelp(); })}));
            break;
        }
    }
}

void HelpLayer::removeHelp() {
    // Already gone: a late call must not report the title twice.
    if (!getParent()) return;
    // Removal may destroy this layer.
    GameSceneCode code = backSceneCode;
    // The parent may hold the last reference; this one keeps the object alive until the function
    // returns.
    RefPtr<HelpLayer> keep(this);
    removeFromParentAndCleanup(true);
    onSceneEnter(code);
}
