/*
 * Routes touches to clickable items and lays the items out in rows or columns. A menu's listener
 * finds the topmost usable item under a touch, marks it selected while the touch is over it, and
 * activates it on release there. tracking_ and selectedItem_ describe the one press in progress,
 * from touchBegan until it ends, is cancelled or the menu exits. Sprite items turn the enabled and
 * selected flags into a choice of child image, and toggle items step to their next sub-item when
 * activated. Calls into items can run code that removes the menu or item, so references are held
 * and the press state is settled first.
 */
#include "engine/scene/Menu.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace engine {

// ---- MenuItem ----

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

RefPtr<MenuItem> MenuItem::create(Callback callback) {
    return createWith<MenuItem>([&](MenuItem& m) { return m.initWithCallback(std::move(callback)); });
}

bool MenuItem::initWithCallback(Callback callback) {
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item, or replace the callback.
    RefPtr<MenuItem> keep(this);
    Callback cb = callback_;
    cb(this);
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }
void MenuItem::setEnabled(bool enabled) { enabled_ = enabled; }

// ---- MenuItemSprite ----

RefPtr<MenuItemSprite> MenuItemSprite::create(const RefPtr<Node>& normal, const RefPtr<Node>& selected,
                                              const RefPtr<Node>& disabled, Callback callback) {
    return createWith<MenuItemSprite>(
        [&](MenuItemSprite& m) { return m.initWithNormalSprite(normal, selected, disabled, std::move(callback)); });
}

RefPtr<MenuItemSprite> MenuItemSprite::create(const RefPtr<Node>& normal, const RefPtr<Node>& selected,
                                              Callback callback) {
    // Without a disabled image, a disabled item shows its normal one.
    return create(normal, selected, nullptr, std::move(callback));
}

bool MenuItemSprite::initWithNormalSprite(const RefPtr<Node>& normal, const RefPtr<Node>& selected,
                                          const RefPtr<Node>& disabled, Callback callback) {
    initWithCallback(std::move(callback));
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// Adds the new image before removing the old, so an image that is refused leaves the present one
// in place. Null just empties the slot.
void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
    if (image == slot) return;
    if (image) {
        addChild(image);
        if (image->getParent() != this) return;  // another node's child: refused and logged
        // Lower left corner on the item's own, so that the image lies over the box touches are
        // tested against.
        image->setAnchorPoint({0, 0});
        image->setPosition(0, 0);
    }
    if (slot) removeChild(slot, true);
    slot = image;
    updateImagesVisibility();
}

// Only the normal image sizes the item, so the touch area stays the same whichever image is
// showing.
void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normalImage_, image);
    setContentSize(image ? image->getContentSize() : Size());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(selectedImage_, image); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(disabledImage_, image); }

void MenuItemSprite::selected() {
    // The base call comes first because the visibility is worked out from the flag it sets.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Shows at most one image. The disabled and selected ones need both their state and an image, and
// the normal one stands in otherwise: an item that is pressed but has no selected image keeps
// showing the normal one.
void MenuItemSprite::updateImagesVisibility() {
    bool showDisabled = !enabled_ && disabledImage_;
    bool showSelected = enabled_ && selected_ && selectedImage_;
    if (normalImage_) normalImage_->setVisible(!showDisabled && !showSelected);
    if (selectedImage_) selectedImage_->setVisible(showSelected);
    if (disabledImage_) disabledImage_->setVisible(showDisabled);
}

// ---- MenuItemToggle ----

RefPtr<MenuItemToggle> MenuItemToggle::createWithCallback(Callback callback, const std::vector<MenuItem*>& items) {
    return createWith<MenuItemToggle>(
        [&](MenuItemToggle& t) { return t.initWithCallback(std::move(callback), items); });
}

bool MenuItemToggle::initWithCallback(Callback callback, const std::vector<MenuItem*>& items) {
    MenuItem::initWithCallback(std::move(callback));
    for (MenuItem* item : items) addSubItem(item);
    // On a new toggle the first addSubItem has already shown entry 0, and with no items the range
    // check makes this do nothing.
    setSelectedIndex(0);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    ENGINE_ASSERT(item, "MenuItemToggle::addSubItem: item must not be null");
    if (!item) return;
    subItems_.emplace_back(item);
    // Until something is shown, an added item may be the one index_ waits for; later items are
    // only stored.
    if (!shown_) setSelectedIndex(index_);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return index_ < subItems_.size() ? subItems_[index_].get() : nullptr;
}

// Makes the chosen sub-item the one child on show and takes over its size. An index out of range
// is ignored.
void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= subItems_.size()) return;
    index_ = index;
    MenuItem* item = subItems_[index].get();
    // The index is stored before this test, since one item may stand in the list twice: the index
    // then moves but the child stays.
    if (item == shown_) return;
    // Removed without clean-up, as subItems_ still holds it and it may be shown again.
    if (shown_) removeChild(shown_, false);
    shown_ = item;
    addChild(item);
    const Size& s = item->getContentSize();
    setContentSize(s);
    // The middle of the box, to go with the centred anchor a MenuItem starts with.
    item->setPosition(s.width / 2, s.height / 2);
}

// Steps first and calls back second, so the callback sees the new index; the last of three wraps,
// (2 + 1) % 3 = 0. The step happens without a callback too. Sub-items' own callbacks are not
// called.
void MenuItemToggle::activate() {
    if (!enabled_) return;
    if (!subItems_.empty()) setSelectedIndex((index_ + 1) % static_cast<unsigned>(subItems_.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

// Must run before the index moves on, or the wrong sub-item would be released; Menu::touchEnded
// keeps that order.
void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden sub-items as well, since each may be shown later without being told the state again.
    for (auto& item : subItems_) item->setEnabled(enabled);
}

// ---- Menu ----

RefPtr<Menu> Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return createWith<Menu>([&](Menu& m) { return m.initWithArray(items); });
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    Size win = Director::getInstance()->getWinSize();
    setContentSize(win);
    setPosition(win.width / 2, win.height / 2);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    for (MenuItem* item : items)
        if (item) addChild(item);
    // Created here but registered in onEnter, which uses it unchecked, so this must run before the
    // menu enters a scene.
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t) { touchCancelled(t); };
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    // Clean-up on removal drops the listener; a menu added again listens again.
    if (!listener_->isRegistered())
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

void Menu::onExit() {
    // A press in progress ends with the menu; the item is not left looking pressed.
    if (tracking_) {
        // Cleared before unselected() is called, so code run from there finds no press in
        // progress.
        tracking_ = false;
        RefPtr<MenuItem> item = std::move(selectedItem_);
        if (item) item->unselected();
    }
    Node::onExit();
}

MenuItem* Menu::itemForTouch(Touch* touch) {
    Vec2 at = touch->getLocation();
    const auto& children = getSortedChildren();
    // What is drawn on top is hit first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        // Children that are hidden, disabled or no menu items are passed over, and an item beneath
        // them can still be hit.
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Size& s = item->getContentSize();
        // Tested in the item's own space, where its box starts at 0, 0 whatever its position in
        // the menu.
        if (Rect(0, 0, s.width, s.height).containsPoint(item->convertToNodeSpace(at))) return item;
    }
    return nullptr;
}

// Claims a touch only if no press is under way and it lands on a usable item.
bool Menu::touchBegan(Touch* touch) {
    if (tracking_ || !enabled_) return false;
    // Checks the menu and all its ancestors, as a hidden parent hides the menu without changing
    // its own flag.
    for (Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    RefPtr<Menu> keep(this);
    tracking_ = true;
    selectedItem_ = item;
    item->selected();
    return true;
}

// Moves the selection to the item now under the touch. Off all items selectedItem_ is null but
// tracking goes on, so sliding back selects again.
void Menu::touchMoved(Touch* touch) {
    if (!tracking_) return;
    RefPtr<Menu> keep(this);
    MenuItem* item = itemForTouch(touch);
    if (item == selectedItem_.get()) return;
    RefPtr<MenuItem> old = std::move(selectedItem_);
    selectedItem_ = item;
    if (old) old->unselected();
    // old->unselected() may have ended the press, for example through onExit, which empties
    // selectedItem_; the new item must then not be marked.
    if (item && selectedItem_.get() == item) item->selected();
}

void Menu::touchEnded(Touch* touch) {
    if (!tracking_) return;
    RefPtr<Menu> keep(this);
    RefPtr<MenuItem> item = std::move(selectedItem_);
    // Released somewhere else than where the press is now: nothing is activated.
    bool onItem = item && itemForTouch(touch) == item.get();
    // The hit test is done and the press closed before the item is called, so a callback that
    // removes the menu leaves onExit nothing to undo. The item is unselected before it is
    // activated.
    tracking_ = false;
    if (!item) return;
    item->unselected();
    if (onItem) item->activate();
}

void Menu::touchCancelled(Touch*) {
    if (!tracking_) return;
    RefPtr<Menu> keep(this);
    RefPtr<MenuItem> item = std::move(selectedItem_);
    tracking_ = false;
    if (item) item->unselected();
}

// Centres the row on x = 0. Starting at -padding leaves one gap fewer than items: widths 40 and 60
// with padding 10 make 110, so x starts at -55 and the centres fall at -35 and 25.
void Menu::alignItemsHorizontallyWithPadding(float padding) {
    const auto& children = getChildren();
    float width = -padding;
    for (auto& c : children) width += c->getContentSize().width * c->getScaleX() + padding;
    float x = -width / 2;
    for (auto& c : children) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

// The same from the top down, the first child highest: heights 20 and 30 with padding 10 make 60,
// y starts at 30 and the centres fall at 20 and -15.
void Menu::alignItemsVerticallyWithPadding(float padding) {
    const auto& children = getChildren();
    float height = -padding;
    for (auto& c : children) height += c->getContentSize().height * c->getScaleY() + padding;
    float y = height / 2;
    for (auto& c : children) {
        float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

}  // namespace engine
