/*
 * Runs the built service as a child process, takes away the process itself or its database while
 * clients keep calling, then checks what was kept. SetUp starts the service on a new data folder,
 * registers one player and looks for a short replay that can be resubmitted for other tickets. The
 * first test records the service's answers across repeated kills and compares them with the runs
 * it lists at the end. The second makes the database unavailable, expects 503, and offers the same
 * ticket again afterwards.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "ServerHarness.h"

using namespace harness;

// The service killed, its database stopped: what it promised stays true.
class Faults : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        data = scratchDir("server");
        if (GetParam() == "postgres") {
            url = Postgres::get().newDatabase();
            ASSERT_FALSE(url.empty());
        }
        ASSERT_TRUE(start()) << server.log();
        Api api(server.getPort());
        std::tie(player, secret) = api.newPlayer();
        ASSERT_FALSE(secret.empty());
        // A run that dies in the course's opening piece, whatever its seed: played on one
        // ticket, it serves every other with the seed line changed (the service still plays each).
        for (int attempt = 0; attempt < 10 && shortRun.empty(); ++attempt) {
            // A try whose run has taps is dropped, and the next takes a new ticket. If playOn
            // fails it gives an empty text, whose taps field is empty rather than 0, so that
            // counts as a miss too.
            const json t = api.ticket(secret);
            const std::string replay = playOn(t["seed"], clumsy());
            if (field(replay, "taps") == "0") shortRun = replay;
        }
        ASSERT_FALSE(shortRun.empty());
    }

    // Uses the same data folder and database URL at every call, so a restarted service finds what
    // the one before it stored.
    bool start() {
        std::vector<std::string> options = {"--verifiers", "1", "--rate-address", "0", "--rate-player", "0"};
        if (!url.empty()) options.insert(options.end(), {"--db", url});
        return server.start(options, data);
    }
    std::string replayFor(const json& ticket) const { return withField(shortRun, "seed", ticket["seed"]); }
    // Cuts out the text between the first two dots: for "v1.abc.xyz" a is 3, the next dot is at 6,
    // and substr(3, 3) gives "abc". The service lists its stored runs under this part, so accepted
    // is keyed by it.
    static std::string ticketId(const std::string& ticket) {
        const size_t a = ticket.find('.') + 1;
        return ticket.substr(a, ticket.find('.', a) - a);
    }

    ServerProcess server;
    std::string data, url, player, secret, shortRun;
};

// Clients submit runs without pause while the service is killed and started again, over and
// over; afterwards every run that was answered 201 is stored, and no ticket made two runs.
TEST_P(Faults, KilledDuringSubmissionsItKeepsEveryAcceptedRunOnce) {
    const int kills = 110;
    const int clients = 3;
    std::mutex mutex;
    std::map<std::string, long long> accepted;                   // ticket id -> run
    std::deque<std::pair<std::string, std::string>> unanswered;  // ticket, replay: sent, answer lost
    int unexpected = 0;
    std::mt19937 random(7);
    for (int k = 0; k < kills; ++k) {
        ASSERT_TRUE(start()) << server.log();
        std::atomic<bool> down{false};
        std::atomic<int> acceptedNow{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                // Built anew in each round, because a restarted service may listen on another
                // port.
                Api api(server.getPort());
                while (!down) {
                    std::pair<std::string, std::string> job;
                    {
                        std::lock_guard lock(mutex);
                        if (!unanswered.empty()) {
                            job = unanswered.front();
                            unanswered.pop_front();
                        }
                    }
                    if (job.first.empty()) {
                        const json t = api.ticket(secret);
                        if (t.is_null()) return;  // the service is gone
                        job = {t["ticket"], replayFor(t)};
                    }
                    const Answer a = api.submit(secret, job.first, job.second);
                    std::lock_guard lock(mutex);
                    // Without an answer the run may or may not have been stored. The same ticket
                    // and replay go back in the queue, to be sent again in a later round or after
                    // the last restart.
                    if (a.status == 0) {
                        unanswered.push_back(job);
                        return;
                    }
                    // A 409 is not counted as unexpected: a ticket sent again may have had its run
                    // stored just before the kill took the answer.
                    if (a.status == 201) {
                        ++acceptedNow;
                        const bool fresh = accepted.emplace(ticketId(job.first), a.body["run"].get<long long>()).second;
                        if (!fresh) ++unexpected;
                    } else if (a.status != 409) {
                        ++unexpected;
                    }
                }
            });
        // Killed once the stream is flowing, at a moment of its own in it.
        const auto began = std::chrono::steady_clock::now();
        // Waits for a first 201 so that the round adds an accepted run, which the comparison with
        // kills at the end relies on. After 5 seconds it goes on without one.
        while (acceptedNow == 0 && std::chrono::steady_clock::now() - began < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        // The kill comes before down is set, so the clients are still sending when the process
        // dies. In the other order they could finish their requests and leave, and fewer answers
        // would be lost.
        server.kill9();
        down = true;
        for (std::thread& t : threads) t.join();
    }
    ASSERT_TRUE(start());
    Api api(server.getPort());
    // Settles the lost answers: 201 if the run had not been stored, 409 if the ticket was already
    // used. The client threads are joined, so no lock is needed.
    for (const auto& [ticket, replay] : unanswered) {
        const Answer a = api.submit(secret, ticket, replay);
        EXPECT_TRUE(a.status == 201 || a.status == 409) << a.text;
        if (a.status == 201) accepted.emplace(ticketId(ticket), a.body["run"].get<long long>());
    }
    EXPECT_EQ(unexpected, 0);
    EXPECT_GE(accepted.size(), static_cast<size_t>(kills)) << "runs were accepted between the kills";
    const Answer stored = api.get("/api/v1/players/" + player + "/runs");
    ASSERT_EQ(stored.status, 200);
    std::map<std::string, long long> byTicket;
    for (const json& r : stored.body["runs"])
        EXPECT_TRUE(byTicket.emplace(r["ticket"], r["run"].get<long long>()).second) << "a ticket made two runs";
    // Compared in this direction only: a run whose answer was lost and whose ticket later got 409
    // is listed by the service but is not in accepted.
    for (const auto& [ticket, run] : accepted) {
        ASSERT_TRUE(byTicket.count(ticket)) << "run " << run << " was accepted and is gone";
        EXPECT_EQ(byTicket[ticket], run);
    }
    const Answer board = api.get("/api/v1/boards/normal?around=" + player);
    ASSERT_EQ(board.body["entries"].size(), 1u) << "one best run for the player";
}

// Under a stream of calls the database goes away and comes back: the service answers 503 with
// Retry-After meanwhile, and serves again as soon as it is back, without a restart.
TEST_P(Faults, TheDatabaseStoppedUnderLoadGives503AndRecovers) {
    std::atomic<bool> done{false};
    std::atomic<int> ok{0}, unavailable{0}, lost{0}, other{0};
    std::thread load([&] {
        Api api(server.getPort());
        while (!done) {
            const Answer a = api.get("/api/v1/boards/normal");
            (a.status == 200 ? ok : a.status == 503 ? unavailable : a.status == 0 ? lost : other)++;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Api api(server.getPort());
    // Taken while the database is up, so that one ticket can be offered during the outage and
    // again after it.
    const json t = api.ticket(secret);
    sqlite3* lock = nullptr;
    if (GetParam() == "postgres") {
        ASSERT_TRUE(Postgres::get().stopCluster());
    } else {
        // SQLite has no server to stop: another process holding its write lock is its outage.
        ASSERT_EQ(sqlite3_open((data + "/leaderboard.db").c_str(), &lock), SQLITE_OK);
        // The exclusive transaction blocks the service's writes, so the submission has to fail.
        // Reads can still get through in SQLite's WAL mode; the 503 on the board is asserted for
        // PostgreSQL alone.
        ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const Answer during = api.submit(secret, t["ticket"], replayFor(t));
    EXPECT_EQ(during.status, 503) << during.text;
    EXPECT_EQ(during.body["reason"], "unavailable");
    EXPECT_FALSE(during.retryAfter.empty());
    if (GetParam() == "postgres") {
        const Answer board = api.get("/api/v1/boards/normal");
        EXPECT_EQ(board.status, 503);
        EXPECT_FALSE(board.retryAfter.empty());
        ASSERT_TRUE(Postgres::get().startCluster());
    } else {
        sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    }
    Answer after;
    // Pauses 100 ms after each 503, so up to 100 tries leave at least 10 seconds for recovery. Any
    // other status ends the loop at once and is judged below.
    for (int i = 0; i < 100 && (after = api.submit(secret, t["ticket"], replayFor(t))).status == 503; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(after.status, 201) << "the same ticket is still good: " << after.text;
    done = true;
    // Joined before the counters are compared, so that they no longer change.
    load.join();
    EXPECT_EQ(lost, 0) << "the service stayed up";
    EXPECT_EQ(other, 0);
    EXPECT_GT(ok, 0);
    if (GetParam() == "postgres") {
        EXPECT_GT(unavailable, 0);
    }
    EXPECT_NE(server.log().find("database unavailable"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Faults, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, Faults, ::testing::Values("postgres"));
