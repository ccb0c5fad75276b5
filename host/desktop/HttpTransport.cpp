/*
 * Carries requests from the game's thread to a detached worker, and the answers back, through two
 * queues in one Shared block under a single mutex. send() puts a job in waiting and wakes the
 * worker; the job then moves to answered with its response, where poll() picks it up. Transport
 * and worker both hold the block by shared_ptr, so whichever ends last frees it.
 */
#include "desktop/HttpTransport.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

struct HttpTransport::Shared {
    struct Job {
        std::string baseUrl;
        RankingRequest request;
        Done done;
        RankingResponse response;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> waiting, answered;
    bool stopping = false, running = false;
};

namespace {
// Long enough for a verifier to play a long run, short enough that a dead service is soon seen.
constexpr time_t kConnectSeconds = 3, kReadSeconds = 20;

RankingResponse askService(const std::string& baseUrl, const RankingRequest& r) {
    httplib::Client client(baseUrl);
    client.set_connection_timeout(kConnectSeconds);
    client.set_read_timeout(kReadSeconds);
    client.set_write_timeout(kReadSeconds);
    httplib::Headers headers;
    if (!r.bearer.empty()) headers.emplace("Authorization", "Bearer " + r.bearer);
    httplib::Result result =
        r.method == "POST" ? client.Post(r.path, headers, r.body, "application/json") : client.Get(r.path, headers);
    if (!result) return {};
    return {result->status, result->body};
}

// The lock is let go only for the request itself; held there, it would block send() and poll(),
// and so the game, for as long as the network takes. Once stopping is set, jobs still waiting are
// dropped and their callbacks never run.
void work(std::shared_ptr<HttpTransport::Shared> shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stopping || !shared->waiting.empty(); });
        if (shared->stopping) return;
        auto job = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        lock.unlock();
        job.response = askService(job.baseUrl, job.request);
        lock.lock();
        shared->answered.push_back(std::move(job));
    }
}
}  // namespace

HttpTransport::HttpTransport() : shared(std::make_shared<Shared>()) {}

HttpTransport::~HttpTransport() {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = true;
    }
    shared->wake.notify_all();
}

void HttpTransport::send(const std::string& baseUrl, const RankingRequest& request, Done done) {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->waiting.push_back({baseUrl, request, std::move(done), {}});
        // The first send starts the thread and running stays set, so a transport has one worker at
        // most.
        if (!shared->running) {
            shared->running = true;
            std::thread(work, shared).detach();
        }
    }
    shared->wake.notify_one();
}

void HttpTransport::poll() {
    std::deque<Shared::Job> ready;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        ready.swap(shared->answered);
    }
    // The mutex is free again here: a callback may call send(), which locks it and would otherwise
    // deadlock.
    for (auto& job : ready) job.done(job.response);
}
