#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

struct Replay;

// One HTTP exchange with the leaderboard service, answered later on the game's thread.
struct RankingRequest {
    std::string method;  // "GET" or "POST"
    std::string path;    // from the service's root: "/api/v1/tickets"
    std::string body;    // JSON, or ""
    std::string bearer;  // the player's secret, or ""
};
struct RankingResponse {
    int status = 0;  // 0: no answer (offline, refused, timed out)
    std::string body;
};

// How requests reach the service: a worker thread on the desktop, the page's fetch on the web.
// send() never waits; poll() (on the game's thread) hands finished answers to their callbacks.
class RankingTransport {
public:
    using Done = std::function<void(const RankingResponse&)>;
    virtual ~RankingTransport() = default;
    virtual void send(const std::string& baseUrl, const RankingRequest& request, Done done) = 0;
    virtual void poll() = 0;
};

// The game's side of the world ranking, for the hosts we own (desktop, web page): an anonymous
// player made on first use, a ticket fetched ahead while a screen other than the run is up, the
// ticket's seed handed to the next run, and each finished run sent with its ticket no sooner
// than its game time after the ticket came (the service refuses faster runs). A run that cannot
// be sent yet (offline, 5xx, a timeout, or too early) waits in a queue kept in the store and is
// retried with backoff; a refused one (an expired ticket, a forgery) is dropped with one log
// line. Everything runs on the game's thread and nothing here waits for the network.
class RankingClient {
public:
    // A run waits this long past its game time before it is sent (clocks, rounding).
    static constexpr int64_t kSendMarginMs = 1500;
    static constexpr int64_t kFirstRetryMs = 2000, kLongestRetryMs = 5 * 60 * 1000;

    // nowMs: wall-clock time in ms since the epoch (queued runs outlive the process).
    RankingClient(RankingTransport& transport, std::function<int64_t()> nowMs);

    // The service's root ("http://host:port"); "" turns the ranking off. board: "normal" or "daily".
    void configure(const std::string& baseUrl, const std::string& board = "normal");
    bool getIsEnabled() const { return !baseUrl.empty(); }
    const std::string& getBaseUrl() const { return baseUrl; }
    const std::string& getBoard() const { return board; }
    // The ranking page, showing this player's rank once there is one; "" when off.
    std::string rankingPageUrl() const;

    // A screen came in: a run (true) keeps the network quiet; any other screen fetches a
    // ticket if none is at hand and sends what is due.
    void sceneEntered(bool run);
    // The seed of the run starting now: the ticket's, which the run then carries; none without
    // a ticket (the run plays on a local seed and is not sent).
    std::optional<uint64_t> takeRunSeed();
    // The run that had the ticket ended: its replay goes into the queue (once, and only when
    // its seed is the ticket's).
    void runEnded(const Replay& replay);
    // Every frame, on the game's thread: answers, and the sends that have come due.
    void poll();

    size_t getQueuedCount() const { return queue.size(); }
    bool getHasTicket() const { return ticket.has_value(); }
    const std::string& getPlayerId() const { return player; }

private:
    struct Ticket {
        std::string text;
        uint64_t seed = 0;
        int64_t receivedMs = 0, expiresMs = 0;
    };
    struct Submission {
        std::string ticket, replay;
        int64_t notBeforeMs = 0;
        long long distance = 0;
        int tries = 0;
        int64_t nextTryMs = 0;  // not kept: a new start tries at once
    };

    void loadStore();
    void saveQueue();
    void createPlayer();
    void fetchTicket();
    void sendDue();
    void submitted(const RankingResponse& answer);
    void forgetPlayer();

    RankingTransport& transport;
    std::function<int64_t()> nowMs;
    std::string baseUrl, board = "normal";
    std::string player, secret;
    bool loaded = false, inRun = false;
    bool askingPlayer = false, askingTicket = false, sending = false;
    // A player or ticket that could not be had is asked for again later, each time twice as late.
    int64_t nextAskMs = 0, askDelayMs = 0;
    void asked(bool answered);
    std::optional<Ticket> ticket;
    std::optional<Ticket> runTicket;  // the ticket of the run being played
    std::deque<Submission> queue;
};
