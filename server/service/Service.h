#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "RateLimiter.h"
#include "Storage.h"
#include "VerifierPool.h"

namespace httplib {
class Server;
class Request;
class Response;
}  // namespace httplib

// The leaderboard's HTTP API and ranking page over a storage and a verifier pool.
class Service {
public:
    struct Settings {
        long long ticketSeconds = 24 * 3600;  // how long a ticket may wait for its run
        double leewaySeconds = 2;             // how much sooner than its game time a run may arrive
        long maxRunSteps = 60L * 60 * 120;    // two hours of play
        double addressPerMinute = 600, playerPerMinute = 120;
        int readTimeoutSeconds = 5;
        int threads = 64;                   // each open connection holds one
        std::string watchUrl = "/?watch=";  // the web game's page; the run's id follows
        std::string webRoot;                // served at / when set (the web game)
    };

    Service(Storage& storage, VerifierPool& verifiers, std::string key, Settings settings);
    ~Service();

    // Binds (port 0: any free one) and returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop().
    void run();
    void stop();

    static constexpr size_t kMaxReplayBytes = 1 << 20;
    // A body holds a replay, its ticket and JSON's escapes.
    static constexpr size_t kMaxBodyBytes = kMaxReplayBytes + kMaxReplayBytes / 4;

private:
    using Handler = void (Service::*)(const httplib::Request&, httplib::Response&);
    void route(const char* method, const std::string& pattern, Handler h);

    void createPlayer(const httplib::Request&, httplib::Response&);
    void renamePlayer(const httplib::Request&, httplib::Response&);
    void issueTicket(const httplib::Request&, httplib::Response&);
    void submitRun(const httplib::Request&, httplib::Response&);
    void board(const httplib::Request&, httplib::Response&);
    void replay(const httplib::Request&, httplib::Response&);
    void playerRuns(const httplib::Request&, httplib::Response&);
    void rankingPage(const httplib::Request&, httplib::Response&);
    void health(const httplib::Request&, httplib::Response&);

    // The player whose secret the request carries; throws a 401 otherwise.
    Storage::Player caller(const httplib::Request& req);
    void limitPlayer(const std::string& player);
    std::string boardKey(const std::string& board, long long nowMs) const;

    Storage& storage;
    VerifierPool& verifiers;
    std::string key;
    Settings settings;
    RateLimiter byAddress, byPlayer;
    std::unique_ptr<httplib::Server> http;
    int listenSocket = -1;
};
