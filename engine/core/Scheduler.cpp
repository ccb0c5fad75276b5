/*
 * Keeps per-frame updates and keyed timers in one list and runs them once a tick, updates before
 * timers, followed by the actions. Callbacks may change the list during a tick: removal only marks
 * an entry dead, and an added entry is marked fresh and sits out the current tick. update() erases
 * the dead entries and clears the fresh marks at its end.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/scene/Node.h"

namespace engine {

std::vector<Scheduler::Entry>::iterator Scheduler::find(const Node* target, bool isUpdate, const std::string& key) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // Dead entries do not match, so a key unscheduled during a tick can be scheduled again at
        // once as a new entry.
        return !e.dead && e.target == target && e.isUpdate == isUpdate && (isUpdate || e.key == key);
    });
}

void Scheduler::scheduleUpdate(Node* target) {
    if (find(target, true, {}) != entries_.end()) return;
    Entry e;
    e.target = target;
    e.isUpdate = true;
    e.fresh = ticking_;
    entries_.push_back(std::move(e));
}

void Scheduler::unscheduleUpdate(Node* target) {
    auto it = find(target, true, {});
    // Not erased here, since update() may be walking the list by index.
    if (it != entries_.end()) it->dead = true;
}

void Scheduler::schedule(std::function<void(float)> callback, Node* target, float interval, unsigned repeat,
                         float delay, const std::string& key) {
    auto it = find(target, false, key);
    if (it != entries_.end()) {
        // Rescheduling a key changes its timing, as a player would expect.
        it->callback = std::move(callback);
        it->interval = interval;
        it->repeat = repeat;
        it->delay = delay;
        it->elapsed = 0;
        it->timesCalled = 0;
        return;
    }
    Entry e;
    e.target = target;
    e.callback = std::move(callback);
    e.key = key;
    e.interval = interval;
    e.repeat = repeat;
    e.delay = delay;
    e.fresh = ticking_;
    entries_.push_back(std::move(e));
}

void Scheduler::unschedule(const std::string& key, Node* target) {
    auto it = find(target, false, key);
    if (it != entries_.end()) it->dead = true;
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    for (auto& e : entries_)
        if (e.target == target) e.dead = true;
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return !e.dead && e.target == target && !e.isUpdate && e.key == key; });
}

void Scheduler::pauseTarget(Node* target) {
    if (!isTargetPaused(target)) paused_.push_back(target);
}

void Scheduler::resumeTarget(Node* target) {
    paused_.erase(std::remove(paused_.begin(), paused_.end(), target), paused_.end());
}

bool Scheduler::isTargetPaused(const Node* target) const {
    return std::find(paused_.begin(), paused_.end(), target) != paused_.end();
}

void Scheduler::update(float dt) {
    ticking_ = true;
    ActionManager* actions = Director::getInstance()->getActionManager();
    actions->beginTick();
    // Index loop: callbacks may append entries, which then wait for the next tick.
    size_t count = entries_.size();
    for (int pass = 0; pass < 2; ++pass) {  // updates first, then timers
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].dead || entries_[i].fresh) continue;
            if (entries_[i].isUpdate != (pass == 0)) continue;
            Node* target = entries_[i].target;
            if (isTargetPaused(target)) continue;
            // Holds the node through its own callback, which may drop the last other reference to
            // it.
            RefPtr<Node> keep(target);
            if (entries_[i].isUpdate) {
                target->update(dt);
                continue;
            }
            Entry& e = entries_[i];
            e.elapsed += dt;
            // The delay counts once, before the first call: with delay 0.5 and interval 0.2 the
            // first call is due after 0.7 seconds and later ones 0.2 apart. The small tolerance
            // below absorbs float rounding.
            float due = e.timesCalled == 0 ? e.delay + e.interval : e.interval;
            if (e.elapsed + 1e-6f < due) continue;
            float elapsed = e.elapsed;
            // Time beyond the due moment is not carried over; the callback gets the full elapsed
            // time instead, and runs at most once a tick.
            e.elapsed = 0;
            ++e.timesCalled;
            // repeat counts the calls after the first: with repeat 2, the third call makes
            // timesCalled 3 and is the last.
            bool last = e.repeat != kRepeatForever && e.timesCalled > e.repeat;
            // Marked before the call, so a callback that schedules its own key again gets a new
            // entry instead of reviving this one.
            if (last) e.dead = true;
            auto cb = e.callback;  // the callback may unschedule (and so reuse) its own entry
            // The reference e must not be used after this call, as a callback that adds an entry
            // can make the vector reallocate.
            cb(elapsed);
        }
    }
    ticking_ = false;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    for (auto& e : entries_) e.fresh = false;
    actions->update(dt);
}

}  // namespace engine
