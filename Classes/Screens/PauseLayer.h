#pragma once
#include "Game/GameScene.h"
#include "Screens/ModalLayer.h"

namespace engine {
class Menu;
}

// The pause screen: a dim layer over the frozen run, a back-to-game and a back-to-title button
// and one for the maker's other apps. It swallows every touch to the game below and reports the
// choice through PauseDelegate; the two back buttons close it.
class PauseLayer : public ModalLayer {
public:
    enum Tag {
        kTagDim = 1,
        kTagAnchor = 2,
        kTagBackGame = 3,
        kTagBackTitle = 4,
        kTagMoreApps = 5,
        kTagUpperMenu = 6,
        kTagLowerMenu = 7,
    };
    static constexpr const char* kSheet = "loading/main_gameimage_loading.plist";

    // The game passes flag false; true would select a loading-gauge layout that is never shown.
    static engine::RefPtr<PauseLayer> create(PauseDelegate* delegate, bool flag);
    PauseLayer();
    ~PauseLayer() override;
    bool init(PauseDelegate* delegate, bool flag);
    // Places the buttons for the window as it is now.
    void layout();
    void onVisibleSizeChanged(engine::Size) override { layout(); }

    PauseDelegate* getDelegate() const { return delegate; }
    // The child with tag 6 if it is a menu.
    engine::Menu* getMenu() const;

    void restartTouched(engine::Ref* sender);
    void titleTouched(engine::Ref* sender);
    void moreAppsTouched(engine::Ref* sender);

private:
    PauseDelegate* delegate = nullptr;  // not owned; may be null
};
