#pragma once
#include <string>

#include "engine/scene/Menu.h"

// The button of every screen: a sprite menu item built from frame names of the sprite-frame
// cache, with a press feedback of its own. While a finger is down the item scales to
// selectedScaleRatio times its resting scale and shows selectedColor; when the finger lifts or
// leaves it animates back to the resting scale and colour stored when the press began.
class MenuItemSpriteFrame : public engine::MenuItemSprite {
public:
    // Tag of the item's own press scale action, so that a press stops exactly that action and no
    // other action a screen runs on the item.
    static constexpr int kPressActionTag = static_cast<int>(0xC0C05002u);

    // An empty frame name means no image of that kind.
    static engine::RefPtr<MenuItemSpriteFrame> create(const std::string& normal, const std::string& selected,
                                                      Callback callback);
    static engine::RefPtr<MenuItemSpriteFrame> create(const std::string& normal, const std::string& selected,
                                                      const std::string& disabled);
    static engine::RefPtr<MenuItemSpriteFrame> create(const std::string& normal, const std::string& selected,
                                                      const std::string& disabled, Callback callback);
    // The older callback form: a target and a member operation of it taking the sender.
    template <class T>
    static engine::RefPtr<MenuItemSpriteFrame> create(const std::string& normal, const std::string& selected, T* target,
                                                      void (T::*selector)(engine::Ref*)) {
        return create(normal, selected, std::string(), target, selector);
    }
    template <class T>
    static engine::RefPtr<MenuItemSpriteFrame> create(const std::string& normal, const std::string& selected,
                                                      const std::string& disabled, T* target,
                                                      void (T::*selector)(engine::Ref*)) {
        Callback cb;
        if (target && selector) cb = [target, selector](engine::Ref* sender) { (target->*selector)(sender); };
        return create(normal, selected, disabled, std::move(cb));
    }

    bool initWithFrameNames(const std::string& normal, const std::string& selected, const std::string& disabled,
                            Callback callback);

    void setSelectedScaleRatio(float ratio) { selectedScaleRatio = ratio; }
    float getSelectedScaleRatio() const { return selectedScaleRatio; }
    void setSelectedColor(const engine::Color3B& color) { selectedColor = color; }
    const engine::Color3B& getSelectedColor() const { return selectedColor; }
    const engine::Vec2& getRestingScale() const { return restingScale; }
    const engine::Color3B& getRestingColor() const { return restingColor; }

    void activate() override;
    void selected() override;
    void unselected() override;

private:
    float selectedScaleRatio = 1.0f;
    engine::Vec2 restingScale{1.0f, 1.0f};
    engine::Color3B restingColor = engine::Color3B::white();
    engine::Color3B selectedColor = engine::Color3B::white();
    // Whether restingScale and restingColor hold what a press found: activation without a press
    // must not snap the item to the defaults over a scale the screen set.
    bool hasResting = false;
    // Between selected() and unselected(): a second selected() must not take the pressed look
    // for the resting one.
    bool pressed = false;
};
