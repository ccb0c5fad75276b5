/*
 * Gives the keyboard a focus that steps through the menu items a touch could reach and presses the
 * one it rests on. A move or press walks the running scene afresh from the top down, sorts the
 * items into reading order and looks up the focused one, so no stored list can go stale. Between
 * key presses, update() redraws the ring each frame or drops the focus.
 */
#include "engine/scene/MenuFocus.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {
// The ring: a dark rim and a bright band, thick enough to see on any button.
const Color4F kRingOuter{0.15f, 0.20f, 0.30f, 1};
const Color4F kRingInner{1.0f, 0.85f, 0.25f, 1};
constexpr float kRingGap = 3, kRingBand = 3;

bool shownInWorld(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// What is drawn last is on top and hears touches first: children of z >= 0 after their parent,
// later ones above earlier ones. Walked from the top down, up to the first barrier.
void collectFromTop(Node* node, std::vector<MenuItem*>& out, bool& stopped) {
    // An invisible node hides its whole subtree, so an invisible blocking node is no barrier.
    if (stopped || !node->isVisible()) return;
    std::vector<Node*> children;
    for (const auto& c : node->getChildren()) children.push_back(c.get());
    std::stable_sort(children.begin(), children.end(),
                     [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    for (auto it = children.rbegin(); it != children.rend() && !stopped; ++it)
        if ((*it)->getLocalZOrder() >= 0) collectFromTop(*it, out, stopped);
    if (stopped) return;
    if (auto* menu = dynamic_cast<Menu*>(node); menu && menu->isEnabled())
        for (Node* child : children)
            if (auto* item = dynamic_cast<MenuItem*>(child); item && item->isVisible() && item->isEnabled())
                out.push_back(item);
    for (auto it = children.rbegin(); it != children.rend() && !stopped; ++it)
        if ((*it)->getLocalZOrder() < 0) collectFromTop(*it, out, stopped);
    // Set last, after the node's own items and children: a modal screen keeps its own buttons and
    // cuts off only what would be visited later.
    if (node->getBlocksFocusBelow()) stopped = true;
}

Rect worldBox(const MenuItem* item) {
    const Size& s = item->getContentSize();
    return item->getNodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
}
}  // namespace

MenuFocus* MenuFocus::getInstance() {
    static MenuFocus instance;
    return &instance;
}

std::vector<MenuItem*> MenuFocus::reachableItems(Scene* scene) {
    std::vector<MenuItem*> items;
    if (!scene) return items;
    bool stopped = false;
    collectFromTop(scene, items, stopped);
    // Reading order: rows from the top (a few points of slack), then left to right.
    std::stable_sort(items.begin(), items.end(), [](MenuItem* a, MenuItem* b) {
        const Rect ra = worldBox(a), rb = worldBox(b);
        // Centres are rounded to bands of 8 points, so items slightly out of line share a row: 100
        // and 103 both give 13. A plain tolerance would not be transitive, which the sort needs.
        const float ya = std::round(ra.getMidY() / 8), yb = std::round(rb.getMidY() / 8);
        if (ya != yb) return ya > yb;
        return ra.getMidX() < rb.getMidX();
    });
    return items;
}

bool MenuFocus::moveNext() { return move(1); }
bool MenuFocus::movePrevious() { return move(-1); }

bool MenuFocus::move(int direction) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene != scene_) clear();
    const std::vector<MenuItem*> items = reachableItems(scene);
    if (items.empty()) {
        clear();
        return false;
    }
    auto at = std::find(items.begin(), items.end(), focused_.get());
    const long n = static_cast<long>(items.size());
    // Adding n keeps the modulo from going negative: back from 0 of 3 gives (0 - 1 + 3) % 3 = 2,
    // the last. A focused item no longer in the list counts as none, so the move starts from an
    // end.
    long index = at == items.end() ? (direction > 0 ? 0 : n - 1) : ((at - items.begin()) + direction + n) % n;
    focused_ = items[static_cast<size_t>(index)];
    scene_ = scene;
    placeRing();
    return true;
}

bool MenuFocus::press() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!focused_ || scene != scene_) return false;
    const std::vector<MenuItem*> items = reachableItems(scene);
    if (std::find(items.begin(), items.end(), focused_.get()) == items.end()) {
        clear();
        return false;
    }
    // This reference keeps the item alive while its callback runs, since the callback may clear
    // the focus.
    RefPtr<MenuItem> item = focused_;
    item->activate();
    return true;
}

void MenuFocus::clear() {
    focused_.reset();
    if (ring_) ring_->removeFromParentAndCleanup(true);
    ring_.reset();
    scene_ = nullptr;
}

void MenuFocus::update() {
    if (!focused_) return;
    Scene* scene = Director::getInstance()->getRunningScene();
    // A disabled or covered item passes this cheap test and keeps its ring; move() and press()
    // consult the full list.
    if (scene != scene_ || !focused_->isRunning() || !shownInWorld(focused_.get())) {
        clear();
        return;
    }
    placeRing();
}

void MenuFocus::placeRing() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || !focused_) return;
    if (!ring_ || ring_->getParent() != scene) {
        if (ring_) ring_->removeFromParentAndCleanup(true);
        ring_ = DrawNode::create();
        scene->addChild(ring_, INT_MAX);
    }
    // The box is in world coordinates but is drawn in the ring's own; they agree while scene and
    // ring have no transform.
    const Rect box = worldBox(focused_.get());
    ring_->clear();
    auto frame = [&](float out, float width, const Color4F& colour) {
        const float x0 = box.getMinX() - out, y0 = box.getMinY() - out;
        const float x1 = box.getMaxX() + out, y1 = box.getMaxY() + out;
        ring_->drawSolidRect({x0, y0}, {x1, y0 + width}, colour);
        ring_->drawSolidRect({x0, y1 - width}, {x1, y1}, colour);
        ring_->drawSolidRect({x0, y0}, {x0 + width, y1}, colour);
        ring_->drawSolidRect({x1 - width, y0}, {x1, y1}, colour);
    };
    // Dark first, bright on top: the dark frame covers 2 to 7 points outside the item and the
    // bright one 3 to 6, which leaves a dark rim of 1 point on either side.
    frame(kRingGap + kRingBand + 1, kRingBand + 2, kRingOuter);
    frame(kRingGap + kRingBand, kRingBand, kRingInner);
}

}  // namespace engine
