/*
 * Describes changes to a node as objects that are advanced frame by frame. One base keeps a clock
 * and hands its subclasses a fraction, another fires once and takes no time, and the containers
 * run other actions and carry leftover time between them. Settings are fixed by create() and
 * progress is reset by startWithTarget(), so an object can run again, but it serves only one run
 * at a time.
 */
#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

// A timed change of a node. Interval actions reach their end value exactly in the frame in
// which their time has elapsed; the time of a frame that overshoots goes on to the next action
// of a sequence.
class Action : public Ref {
public:
    // Untagged actions carry this value, so a lookup or removal by -1 finds the first untagged
    // action of the node.
    static constexpr int kInvalidTag = -1;

    // Called again for every new run. Overrides call their base first, which sets target_ and, for
    // timed actions, resets the clock.
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called once when the action ends or is stopped.
    virtual void stop() {}
    // Advances by dt; returns the time left over once the action is done (>= 0), or -1 while it
    // still runs.
    virtual float advance(float dt) = 0;
    // ActionManager asks this after advance(), while Sequence and RepeatForever go by the time
    // that advance() returns.
    virtual bool isDone() const = 0;
    // 0 for instant actions and -1 for an endless one; a sequence adds up its parts.
    virtual float getDuration() const = 0;
    // A fresh copy, unstarted (sequences and repeats restart their parts).
    virtual RefPtr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    // A plain pointer that does not keep the node alive; whoever runs the action must, as
    // ActionManager does with a RefPtr beside it.
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

class ActionInterval : public Action {
public:
    void startWithTarget(Node* target) override;
    float advance(float dt) override;
    bool isDone() const override;
    float getDuration() const override { return duration_; }
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration) : duration_(duration) {}
    // t runs from 0 to exactly 1.
    virtual void update(float t) = 0;
    // With 0 or less the action finishes on its first advance, with update(1).
    float duration_;
    // Double, so that many small frame times add up with little rounding error.
    double elapsed_ = 0;
};

class ActionInstant : public Action {
public:
    void startWithTarget(Node* target) override;
    float advance(float dt) override;
    bool isDone() const override { return done_; }
    float getDuration() const override { return 0; }

protected:
    virtual void execute() = 0;
    // Cleared at each start, so a repeated sequence fires its instant actions again in every
    // round.
    bool done_ = false;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float duration, float scale) { return create(duration, scale, scale); }
    static RefPtr<ScaleTo> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    // Passes on the duration and end scale only: the copy reads its own start scale when started,
    // and the tag is not copied.
    RefPtr<Action> clone() const override { return create(duration_, endX_, endY_); }

protected:
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) {}
    void update(float t) override;
    // The start values are placeholders until startWithTarget() reads the node.
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

class MoveTo : public ActionInterval {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override { return create(duration_, end_); }

protected:
    MoveTo(float d, Vec2 p) : ActionInterval(d), end_(p) {}
    void update(float t) override;
    Vec2 start_, end_;
};

class TintTo : public ActionInterval {
public:
    static RefPtr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override { return create(duration_, end_.r, end_.g, end_.b); }

protected:
    TintTo(float d, Color3B c) : ActionInterval(d), end_(c) {}
    void update(float t) override;
    Color3B start_, end_;
};

class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override { return create(duration_, end_); }

protected:
    FadeTo(float d, uint8_t o) : ActionInterval(d), end_(o) {}
    void update(float t) override;
    uint8_t start_ = 255, end_;
};

struct FadeOut {
    static RefPtr<FadeTo> create(float duration) { return FadeTo::create(duration, 0); }
};
// Fades from the opacity the node has when started, not from 0, so a node already at 255 shows no
// change.
struct FadeIn {
    static RefPtr<FadeTo> create(float duration) { return FadeTo::create(duration, 255); }
};

// Toggles visibility `times` times over the duration; restores the visibility it found.
class Blink : public ActionInterval {
public:
    static RefPtr<Blink> create(float duration, int times);
    void startWithTarget(Node* target) override;
    void stop() override;
    RefPtr<Action> clone() const override { return create(duration_, times_); }

protected:
    Blink(float d, int times) : ActionInterval(d), times_(times) {}
    void update(float t) override;
    int times_;
    // Read from the node at each start and written back by stop().
    bool originalVisible_ = true;
};

// Waits through the inherited clock alone; in a sequence this holds back the parts after it.
class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration);
    RefPtr<Action> clone() const override { return create(duration_); }

protected:
    explicit DelayTime(float d) : ActionInterval(d) {}
    void update(float) override {}
};

class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    RefPtr<Action> clone() const override { return create(fn_); }

protected:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void execute() override;
    // May be empty, and the action then does nothing. A clone copies the function, so pointers
    // captured in it still lead to the same objects.
    std::function<void()> fn_;
};

class Show : public ActionInstant {
public:
    static RefPtr<Show> create();
    RefPtr<Action> clone() const override { return create(); }

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static RefPtr<Hide> create();
    RefPtr<Action> clone() const override { return create(); }

protected:
    void execute() override;
};

// Holds its parts by reference, not as copies. Each part keeps its own progress, so one object
// must not be in two running sequences; clone() makes separate parts.
class Sequence : public Action {
public:
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<Action>> actions);
    static RefPtr<Sequence> create(std::vector<RefPtr<Action>> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    float advance(float dt) override;
    // An empty sequence is done from the outset.
    bool isDone() const override { return index_ >= actions_.size(); }
    float getDuration() const override;
    RefPtr<Action> clone() const override;

protected:
    explicit Sequence(std::vector<RefPtr<Action>> a) : actions_(std::move(a)) {}
    std::vector<RefPtr<Action>> actions_;
    size_t index_ = 0;
    // Tells a running part from one that is merely next, so stop() leaves alone a part that never
    // began.
    bool currentStarted_ = false;
};

// Runs its action again and again; never done.
class RepeatForever : public Action {
public:
    // The action must not be null, as it is used unchecked from the first start on.
    static RefPtr<RepeatForever> create(RefPtr<Action> action);
    void startWithTarget(Node* target) override;
    void stop() override;
    float advance(float dt) override;
    bool isDone() const override { return false; }
    float getDuration() const override { return -1; }
    RefPtr<Action> clone() const override { return create(inner_->clone()); }

protected:
    explicit RepeatForever(RefPtr<Action> a) : inner_(std::move(a)) {}
    // The same object is restarted each round, so a repeated MoveTo begins its second round from
    // where the node is by then.
    RefPtr<Action> inner_;
};

}  // namespace engine
