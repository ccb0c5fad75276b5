/*
 * Remembers which thread is the game's and queues work for it from other threads; one mutex guards
 * both the thread id and the queue.
 */
#include "engine/core/GameThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {
std::mutex g_mutex;
std::thread::id g_gameThread;
std::vector<std::function<void()>> g_pending;
}  // namespace

void GameThread::adoptCurrent() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gameThread = std::this_thread::get_id();
}

bool GameThread::isCurrent() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_gameThread == std::this_thread::get_id();
}

void GameThread::run(std::function<void()> work) {
    if (!work) return;
    if (isCurrent()) {
        runPending();
        work();
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pending.push_back(std::move(work));
}

void GameThread::runPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Swapped out so that the work runs without the lock: an item that calls run() would
        // otherwise lock the mutex twice.
        batch.swap(g_pending);
    }
    for (auto& work : batch) work();
}

}  // namespace engine
