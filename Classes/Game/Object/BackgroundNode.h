#pragma once
#include "engine/scene/Node.h"

// The endlessly scrolling backdrop: copies of one picture side by side, moving left; a copy that
// has left the screen on the left jumps to the right end of the row. The game layer drives the
// frame step; the node does not schedule itself.
class BackgroundNode : public engine::Node {
public:
    // Nothing when the frame is not in the sprite-frame cache.
    static engine::RefPtr<BackgroundNode> createWithSpriteFrameName(const char* frameName);
    virtual bool initWithSpriteFrameName(const char* frameName);

    // Design points per second to the left.
    virtual float getScrollSpeed() const { return scrollSpeed; }
    virtual void setScrollSpeed(float speed) { scrollSpeed = speed; }

    void update(float dt) override;

private:
    float scrollSpeed = 0;
};
