#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Runs per-frame updates and timers of nodes, then the actions. Entries added during a tick
// start counting from the next one, so a 2 s timer started in frame N fires in frame N + 120
// at 60 fps. Removing entries (or whole nodes) from inside a callback is safe.
class Scheduler {
public:
    static constexpr unsigned kRepeatForever = 0xffffffffu;

    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    // interval 0 means every frame; repeat counts the calls after the first.
    void schedule(std::function<void(float)> callback, Node* target, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void unschedule(const std::string& key, Node* target);
    void unscheduleAllForTarget(Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;
        bool isUpdate = false;
        std::function<void(float)> callback;
        std::string key;
        float interval = 0, delay = 0, elapsed = 0;
        unsigned repeat = 0, timesCalled = 0;
        bool dead = false, fresh = true;
    };
    std::vector<Entry>::iterator find(const Node* target, bool isUpdate, const std::string& key);
    std::vector<Entry> entries_;
    std::vector<const Node*> paused_;
    bool ticking_ = false;
};

}  // namespace engine
