#pragma once
#include <functional>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/scene/Node.h"

namespace engine {

// Something a menu can press. The menu calls selected() when a touch goes down on the item,
// unselected() when the touch leaves it or ends, and activate() when the touch ends on it, after
// unselected(). Colour and opacity cascade to the item's images. Anchor (0.5, 0.5).
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static RefPtr<MenuItem> create(Callback callback = {});
    MenuItem();
    bool init() override { return initWithCallback({}); }
    bool initWithCallback(Callback callback);

    // Calls the callback with this item, only while enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item showing one of three images (child nodes, anchored at their lower-left corner): the
// normal one, the selected one while pressed, the disabled one while disabled. Any may be absent;
// the item is as large as its normal image.
class MenuItemSprite : public MenuItem {
public:
    static RefPtr<MenuItemSprite> create(const RefPtr<Node>& normal, const RefPtr<Node>& selected,
                                         const RefPtr<Node>& disabled = nullptr, Callback callback = {});
    static RefPtr<MenuItemSprite> create(const RefPtr<Node>& normal, const RefPtr<Node>& selected, Callback callback);
    bool initWithNormalSprite(const RefPtr<Node>& normal, const RefPtr<Node>& selected, const RefPtr<Node>& disabled,
                              Callback callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normalImage_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabledImage_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    void replaceImage(Node*& slot, Node* image);
    void updateImagesVisibility();
    // Children of this item; the scene graph owns them.
    Node* normalImage_ = nullptr;
    Node* selectedImage_ = nullptr;
    Node* disabledImage_ = nullptr;
};

// An item that steps through its sub-items, showing the selected one. On activation the index
// moves to the next sub-item first, then the callback runs.
class MenuItemToggle : public MenuItem {
public:
    static RefPtr<MenuItemToggle> createWithCallback(Callback callback, const std::vector<MenuItem*>& items);
    template <class First, class... Rest>
    static RefPtr<MenuItemToggle> createWithCallback(Callback callback, const First& first, const Rest&... rest) {
        return createWithCallback(std::move(callback), std::vector<MenuItem*>{static_cast<MenuItem*>(first),
                                                                              static_cast<MenuItem*>(rest)...});
    }
    bool initWithCallback(Callback callback, const std::vector<MenuItem*>& items);

    void addSubItem(MenuItem* item);
    const std::vector<RefPtr<MenuItem>>& getSubItems() const { return subItems_; }
    // Out of range is ignored.
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return index_; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    std::vector<RefPtr<MenuItem>> subItems_;
    unsigned index_ = 0;
    MenuItem* shown_ = nullptr;  // the sub-item that is our child
};

// Holds items and presses the enabled, visible one under a touch. Its origin is its position
// (the window's centre unless moved), and items are placed relative to it. The menu claims, and
// swallows, only touches that begin on an item; one touch at a time.
class Menu : public Node {
public:
    static RefPtr<Menu> create() { return createWithArray({}); }
    template <class First, class... Rest>
    static RefPtr<Menu> create(const First& first, const Rest&... rest) {
        return createWithArray({static_cast<MenuItem*>(first), static_cast<MenuItem*>(rest)...});
    }
    static RefPtr<Menu> createWithArray(const std::vector<MenuItem*>& items);
    bool init() override { return initWithArray({}); }
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // A row (column) of the children, centred on the menu's origin, `padding` points apart.
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);

    void onEnter() override;
    void onExit() override;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);
    MenuItem* itemForTouch(Touch* touch);

    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<MenuItem> selectedItem_;
    bool tracking_ = false;
    bool enabled_ = true;
};

}  // namespace engine
