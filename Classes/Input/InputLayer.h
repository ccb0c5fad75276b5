#pragma once
#include "engine/base/Math.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"

class RunInput;
class TouchDelegate;

// An invisible layer that claims every touch of the game screen. Before a run its first two
// releases are start taps, handed to the run input; during the run every event goes to the touch
// delegate with a coarse status (left or right half of the window, or no finger).
class InputLayer : public engine::Layer {
public:
    enum class TouchStatus { TouchNone = 1, TouchLeft = 2, TouchRight = 4 };
    enum class TouchMode { OneByOne, AllAtOnce };

    static engine::RefPtr<InputLayer> create();
    bool init() override;
    ~InputLayer() override;

    // Not owned; may be null.
    virtual TouchDelegate* getTouchDelegate() const { return touchDelegate; }
    virtual void setTouchDelegate(TouchDelegate* delegate) { touchDelegate = delegate; }
    // Registers one touch listener at most; false removes it, and no events arrive until true.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled; }
    void setSwallowTouches(bool swallow) { swallowTouches = swallow; }
    bool isSwallowTouches() const { return swallowTouches; }

    TouchStatus getTouchStatus() const { return touchStatus; }
    int getStartTapsLeft() const { return startTapsLeft; }
    engine::Vec2 getLastMovedPos() const { return lastMovedPos; }

    // The run this layer serves (not owned; may be null: then no start tap is used and no
    // event is a run event).
    void setRunInput(RunInput* run) { runInput = run; }
    RunInput* getRunInput() const { return runInput; }
    // Tested afresh at every event: the start taps are used up and the run is going.
    bool isInGame() const;

    void setTouchStatus(engine::Vec2 location, bool touching);
    void setTouchMoved(engine::Vec2 location);

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
    void onTouchCancelled(engine::Touch* touch) { (void)touch; }

private:
    int startTapsLeft = 2;
    TouchStatus touchStatus = TouchStatus::TouchNone;
    engine::Vec2 lastMovedPos;
    TouchDelegate* touchDelegate = nullptr;
    RunInput* runInput = nullptr;

    bool touchEnabled = false;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener;
    TouchMode touchMode = TouchMode::OneByOne;
    bool swallowTouches = true;
};
