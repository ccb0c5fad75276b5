#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Db.h"

// Everything the service keeps: players, used tickets, runs and the boards' rankings, behind one
// interface over SQLite or PostgreSQL. Each board keeps every player's best run, ordered by
// distance (then the earlier run); the number of players at each distance makes a rank a sum over
// the distances above, never a walk through the board. Throws db::Unavailable when the database
// cannot answer.
class Storage {
public:
    struct CopiedRun : std::runtime_error {
        CopiedRun() : std::runtime_error("the board has this run already") {}
    };
    struct Player {
        std::string id, name;
    };
    struct NewRun {
        std::string ticket, board, player, seed, replay;
        std::string tapsDigest;  // of its seed and taps: one run is stored once a board (empty: none)
        long long distance = 0, deathStep = 0, nowMs = 0;
    };
    struct Entry {
        long long rank = 0;
        std::string player, name;
        long long distance = 0, run = 0, whenMs = 0;
    };
    struct RunInfo {
        long long run = 0;
        std::string ticket, board;
        long long distance = 0, whenMs = 0;
    };

    // url: "postgresql://..." or empty for SQLite in sqlitePath. Applies the migrations the
    // database has not had yet.
    static std::unique_ptr<Storage> open(const std::string& url, const std::string& sqlitePath, int connections);
    ~Storage();

    int getSchemaVersion();
    const char* getBackendName() const { return postgres ? "PostgreSQL" : "SQLite"; }

    void createPlayer(const std::string& id, const std::string& secretHash, const std::string& name, long long nowMs);
    std::optional<Player> playerBySecret(const std::string& secretHash);
    std::optional<Player> playerById(const std::string& id);
    bool setName(const std::string& id, const std::string& name);

    bool isTicketUsed(const std::string& ticket);
    // Marks a ticket used without a run (its run was refused).
    void burnTicket(const std::string& ticket, const std::string& player, long long nowMs);
    // Stores the run and uses its ticket in one transaction; nothing when the ticket was used
    // already (by this run's twin submitted at the same time, say). The rank is the place this
    // distance takes on the board. Throws CopiedRun, storing nothing, when the board has a run
    // of the same seed and taps (a daily run copied from another player).
    struct Stored {
        long long run = 0, rank = 0;
    };
    std::optional<Stored> storeRun(const NewRun& run);
    // Loads players with runs in one transaction, each run ranked as storeRun would (an import;
    // the benchmarks fill boards this way).
    struct Import {
        std::string player, name, secretHash;
        NewRun run;
    };
    void importRuns(const std::vector<Import>& runs);

    std::vector<Entry> top(const std::string& board, int limit);
    // Up to `limit` entries around the player's own, which is among them; empty when the player
    // has no run on the board.
    std::vector<Entry> around(const std::string& board, const std::string& player, int limit);
    std::optional<Entry> entryOf(const std::string& board, const std::string& player);
    std::optional<std::string> replayOf(long long run);
    std::vector<RunInfo> runsOf(const std::string& player, int limit);

private:
    class Lease;
    Storage() = default;
    std::unique_ptr<db::Connection> connect();
    void prepareAll(db::Connection& c);
    void migrate();
    std::optional<Stored> storeOne(db::Connection& c, const NewRun& run);
    long long rankOf(db::Connection& c, const std::string& board, long long distance);
    std::vector<Entry> entries(const db::Result& r, long long firstRank);

    std::string url, sqlitePath;
    bool postgres = false;
    size_t maxConnections = 4;
    size_t opened = 0;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<db::Connection>> idle;
};
