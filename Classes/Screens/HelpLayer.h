#pragma once
#include <vector>

#include "Platform/NativeBridge.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// How to play: one full-screen picture over a full-screen background button. The title screen
// adds it on top of itself; a tap anywhere closes it with a short fade. The host hears the help
// scene when it opens and the title again when it closes.
class HelpLayer : public engine::Layer {
public:
    enum Tag {
        kTagBackMenu = 1,
        kTagPage = 2,
        kTagKeys = 10,
    };

    // The keys of a keyboard, named under the page where there is one (the desktop); none by
    // default.
    static void setKeysText(const std::string& text);
    static constexpr const char* kDesktopKeys =
        "Space, Enter or a click: jump\n"
        "Escape or P: pause    F11: full screen\n"
        "Tab or arrows: choose a button\n"
        "Enter: press it    Ctrl+Q: quit";
    static const std::string& getKeysText();

    static engine::RefPtr<HelpLayer> create() { return engine::create<HelpLayer>(); }
    bool init() override;
    // Places the pages and the background for the window as it is now.
    void layout();
    void onVisibleSizeChanged(engine::Size) override { layout(); }

    // The background button's handler.
    void closeHelp(engine::Ref* sender);
    // Removes the layer and reports the scene it goes back to.
    void removeHelp();

    const std::vector<engine::RefPtr<engine::Sprite>>& getPages() const { return pages; }

private:
    GameSceneCode backSceneCode = GameSceneCode::Title;
    std::vector<engine::RefPtr<engine::Sprite>> pages;
};
