#pragma once
#include "Input/InputLayer.h"
#include "engine/base/Math.h"

// Receives the touches of a run from the input layer. Every operation does nothing unless
// overridden. Locations are design points, origin bottom left.
class TouchDelegate {
public:
    // Every began, moved and ended event, whether the status changed or not.
    virtual void setTouchStatus(InputLayer::TouchStatus status) { (void)status; }
    // Only when the status differs from the previous one.
    virtual void changeTouchStatus(InputLayer::TouchStatus status) { (void)status; }
    // The movement since the previous move event.
    virtual void changeTouchMoved(engine::Vec2 delta) { (void)delta; }
    virtual void touchBegan(engine::Vec2 location) { (void)location; }
    virtual void touchMoved(engine::Vec2 location) { (void)location; }
    virtual void touchEnded(engine::Vec2 location) { (void)location; }

protected:
    // The input layer does not own its delegate.
    ~TouchDelegate() = default;
};
