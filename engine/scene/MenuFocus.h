#pragma once
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Menu.h"

namespace engine {

class Scene;

// A keyboard's way to the buttons of the running scene: a focus that moves between the enabled
// items of the visible, enabled menus that touches would reach (those above the topmost node
// that blocks focus below it: a modal screen), drawn as a ring over the focused item. Items are
// taken top to bottom, then left to right. Main thread only.
class MenuFocus {
public:
    static MenuFocus* getInstance();

    // Moves the focus to the next (or previous) item, or to the first (last) one when none is
    // focused; false when the scene has no item to focus.
    bool moveNext();
    bool movePrevious();
    // Activates the focused item as a tap on it would; false when nothing is focused (or the
    // focused item can no longer be reached).
    bool press();
    MenuItem* getFocused() const { return focused_.get(); }
    void clear();
    // Keeps the ring on its item as it moves; drops the focus when the item has gone (another
    // scene, a closed screen). The platform calls it once a frame.
    void update();

    // The items the focus moves between, in order.
    static std::vector<MenuItem*> reachableItems(Scene* scene);

private:
    bool move(int direction);
    void placeRing();

    RefPtr<MenuItem> focused_;
    RefPtr<DrawNode> ring_;
    Scene* scene_ = nullptr;  // only compared
};

}  // namespace engine
