/*
 * Runs node changes over time and in order. Each frame advance() takes the frame's time: a timed
 * action adds it to its clock and passes a fraction to update(), an instant one runs execute()
 * once. Both give back the time they did not use, and Sequence and RepeatForever spend it on the
 * next action or round. An action must be started with a node before it is advanced.
 */
#include "engine/actions/Action.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {
// Frame times add up in float steps; this keeps 48 steps of 1/60 s equal to 0.8 s.
constexpr double kTimeEpsilon = 1e-5;

// Blends in float and rounds to the nearest whole value: 255 to 0 at t 0.5 gives 127.5, stored as
// 128. t must stay within 0..1 for the result to fit a byte.
template <class T>
uint8_t lerpByte(T a, T b, float t) {
    return static_cast<uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
}
}  // namespace

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

// With a duration of 0.5, 0.4 elapsed and a dt of 0.2, update() gets 1 and 0.1 is returned. When
// only kTimeEpsilon made it done, the difference is slightly negative and becomes 0, since a
// negative result means still running.
float ActionInterval::advance(float dt) {
    elapsed_ += dt;
    bool done = isDone();
    float t = duration_ <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed_ / duration_));
    update(done ? 1.0f : t);
    if (!done) return -1;
    return static_cast<float>(std::max(0.0, elapsed_ - duration_));
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeEpsilon >= duration_; }

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

float ActionInstant::advance(float dt) {
    if (!done_) {
        // Set before execute(), so the action already counts as done to code called from it.
        done_ = true;
        execute();
    }
    return dt;
}

RefPtr<ScaleTo> ScaleTo::create(float d, float sx, float sy) { return RefPtr<ScaleTo>(new ScaleTo(d, sx, sy)); }
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (t >= 1) {
        target_->setScale(endX_, endY_);
        return;
    }
    target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

RefPtr<MoveTo> MoveTo::create(float d, Vec2 p) { return RefPtr<MoveTo>(new MoveTo(d, p)); }
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void MoveTo::update(float t) { target_->setPosition(t >= 1 ? end_ : start_ + (end_ - start_) * t); }

RefPtr<TintTo> TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
    return RefPtr<TintTo>(new TintTo(d, Color3B{r, g, b}));
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintTo::update(float t) {
    target_->setColor({lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t), lerpByte(start_.b, end_.b, t)});
}

RefPtr<FadeTo> FadeTo::create(float d, uint8_t o) { return RefPtr<FadeTo>(new FadeTo(d, o)); }
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}
void FadeTo::update(float t) { target_->setOpacity(lerpByte(start_, end_, t)); }

RefPtr<Blink> Blink::create(float d, int times) { return RefPtr<Blink>(new Blink(d, times)); }
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}
void Blink::update(float t) {
    // A count of 0 would divide by zero below; on the last step the visibility is left to stop().
    if (times_ <= 0 || isDone()) return;
    // Each slice is hidden in its first half and shown in its second: with times_ 2 a slice is
    // 0.5, so t 0.1 hides and t 0.3 shows.
    float slice = 1.0f / times_;
    float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
}

RefPtr<DelayTime> DelayTime::create(float d) { return RefPtr<DelayTime>(new DelayTime(d)); }

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) { return RefPtr<CallFunc>(new CallFunc(std::move(fn))); }
void CallFunc::execute() {
    if (fn_) fn_();
}

RefPtr<Show> Show::create() { return RefPtr<Show>(new Show()); }
void Show::execute() { target_->setVisible(true); }
RefPtr<Hide> Hide::create() { return RefPtr<Hide>(new Hide()); }
void Hide::execute() { target_->setVisible(false); }

RefPtr<Sequence> Sequence::create(std::initializer_list<RefPtr<Action>> actions) {
    return create(std::vector<RefPtr<Action>>(actions));
}
RefPtr<Sequence> Sequence::create(std::vector<RefPtr<Action>> actions) {
    return RefPtr<Sequence>(new Sequence(std::move(actions)));
}

void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // No part is started here: each reads its start values when its turn comes, after the parts
    // before it have changed the node.
    index_ = 0;
    currentStarted_ = false;
}

// One frame can cross several parts: with a 0.5 delay before a 0.3 move, a dt of 0.6 ends the
// delay, starts the move and advances it by 0.1.
float Sequence::advance(float dt) {
    float remaining = dt;
    while (index_ < actions_.size()) {
        RefPtr<Action> cur = actions_[index_];
        if (!currentStarted_) {
            cur->startWithTarget(target_);
            currentStarted_ = true;
        }
        float left = cur->advance(remaining);
        // Only a negative value waits; 0 moves on, so instant actions after a finished part run in
        // the same frame.
        if (left < 0) return -1;
        cur->stop();
        ++index_;
        currentStarted_ = false;
        remaining = left;
    }
    return remaining;
}

void Sequence::stop() {
    // A part not yet started has nothing to undo, and a finished one was stopped in advance().
    if (index_ < actions_.size() && currentStarted_) actions_[index_]->stop();
}

float Sequence::getDuration() const {
    float d = 0;
    for (auto& a : actions_) d += a->getDuration();
    return d;
}

RefPtr<Action> Sequence::clone() const {
    std::vector<RefPtr<Action>> copies;
    for (auto& a : actions_) copies.push_back(a->clone());
    return create(std::move(copies));
}

RefPtr<RepeatForever> RepeatForever::create(RefPtr<Action> action) {
    return RefPtr<RepeatForever>(new RepeatForever(std::move(action)));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

float RepeatForever::advance(float dt) {
    float left = inner_->advance(dt);
    // An inner action of no length would spin: go round once per frame at most.
    int rounds = 0;
    while (left >= 0 && rounds++ < 8) {
        // Stopping first lets Blink put the visibility back before its restart reads it again.
        inner_->stop();
        inner_->startWithTarget(target_);
        if (left <= 0 || inner_->getDuration() <= 0) break;
        // An inner length of 0.1 and a dt of 0.25 leave 0.15, then 0.05, then -1 in the third run.
        // At most eight restarts happen in a frame.
        left = inner_->advance(left);
    }
    return -1;
}

void RepeatForever::stop() { inner_->stop(); }

}  // namespace engine
