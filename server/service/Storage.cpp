/*
 * Keeps players, used tickets, runs and ranked bests in SQLite or Postgres, through one set of
 * named statements. Opening migrates the schema first, because the pooled connections prepare
 * statements that need its tables. Each public call then borrows a connection through a Lease,
 * while the helpers that take a connection work on their caller's, inside its transaction. Storing
 * a run claims its ticket, inserts the run and, if it beats the player's best, moves that best and
 * the per-distance counts together. Ranks are summed from those counts, so they hold only while
 * each count equals the number of bests at its distance.
 */
#include "Storage.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Versions must rise along the list: a database skips every entry not above its highest recorded
// version, so a change to an applied entry never reaches it.
struct Migration {
    int version;
    std::vector<std::string> statements;  // "{ID}" is the backend's auto-numbered key column
};

// Versioned schema changes, applied in order, each once, each in its own transaction.
const std::vector<Migration> kMigrations = {
    {1,
     {"CREATE TABLE players (id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, "
      "created_ms BIGINT NOT NULL)",
      "CREATE TABLE used_tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL, used_ms BIGINT NOT NULL)",
      "CREATE TABLE runs ({ID}, ticket TEXT NOT NULL UNIQUE, board TEXT NOT NULL, "
      "player TEXT NOT NULL REFERENCES players(id), distance BIGINT NOT NULL, death_step BIGINT NOT NULL, "
      "seed TEXT NOT NULL, created_ms BIGINT NOT NULL, replay TEXT NOT NULL)",
      "CREATE INDEX runs_by_player ON runs (player, id)",
      "CREATE TABLE bests (board TEXT NOT NULL, player TEXT NOT NULL, run BIGINT NOT NULL, "
      "distance BIGINT NOT NULL, created_ms BIGINT NOT NULL, PRIMARY KEY (board, player))",
      "CREATE INDEX bests_by_rank ON bests (board, distance DESC, run)",
      "CREATE TABLE board_counts (board TEXT NOT NULL, distance BIGINT NOT NULL, n BIGINT NOT NULL, "
      "PRIMARY KEY (board, distance))"}},
    // The same run twice on a board: a daily run, whose seed everyone shares, sent again by
    // someone else. Runs stored before have none (NULLs never collide).
    {2,
     {"ALTER TABLE runs ADD COLUMN taps_digest TEXT", "CREATE UNIQUE INDEX runs_by_taps ON runs (board, taps_digest)"}},
};

// The column order is what entries() reads by index. The text ends inside the WHERE clause, so
// that statements can append further conditions or an ORDER BY; $1 is the board in all of them.
const char* const kEntryColumns =
    "SELECT b.player, p.name, b.distance, b.run, b.created_ms FROM bests b "
    "JOIN players p ON p.id = b.player WHERE b.board = $1 ";

// Every statement the service runs, by name; the same text on both backends but where noted.
std::vector<std::pair<std::string, std::string>> statements(bool postgres) {
    const std::string entry = kEntryColumns;
    // bests holds one row per board and player, and board_counts how many of those rows sit at
    // each distance. "above" therefore sums over distinct distances and need not visit every
    // player. COALESCE turns the NULL sum of no rows into 0.
    return {
        {"insertPlayer", "INSERT INTO players (id, secret_hash, name, created_ms) VALUES ($1, $2, $3, $4)"},
        {"playerBySecret", "SELECT id, name FROM players WHERE secret_hash = $1"},
        {"playerById", "SELECT id, name FROM players WHERE id = $1"},
        {"setName", "UPDATE players SET name = $1 WHERE id = $2"},
        {"ticketUsed", "SELECT 1 FROM used_tickets WHERE id = $1"},
        {"claimTicket",
         "INSERT INTO used_tickets (id, player, used_ms) VALUES ($1, $2, $3) ON CONFLICT (id) DO NOTHING"},
        // Two runs of one player stored at once must not both take the best's old place.
        {"lockPlayer",
         postgres ? "SELECT id FROM players WHERE id = $1 FOR UPDATE" : "SELECT id FROM players WHERE id = $1"},
        {"insertRun",
         "INSERT INTO runs (ticket, board, player, distance, death_step, seed, created_ms, replay, taps_digest) "
         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING RETURNING id"},
        {"bestOf", "SELECT distance, run, created_ms FROM bests WHERE board = $1 AND player = $2"},
        {"putBest",
         "INSERT INTO bests (board, player, run, distance, created_ms) VALUES ($1, $2, $3, $4, $5) "
         "ON CONFLICT (board, player) DO UPDATE SET run = excluded.run, distance = excluded.distance, "
         "created_ms = excluded.created_ms"},
        {"countDown", "UPDATE board_counts SET n = n - 1 WHERE board = $1 AND distance = $2"},
        {"countUp",
         "INSERT INTO board_counts (board, distance, n) VALUES ($1, $2, 1) "
         "ON CONFLICT (board, distance) DO UPDATE SET n = board_counts.n + 1"},
        {"above", "SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board = $1 AND distance > $2"},
        {"countAt", "SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board = $1 AND distance = $2"},
        {"top", entry + "ORDER BY b.distance DESC, b.run LIMIT $2"},
        {"higher", entry + "AND b.distance > $2 ORDER BY b.distance ASC, b.run DESC LIMIT $3"},
        {"tiedBefore", entry + "AND b.distance = $2 AND b.run < $3 ORDER BY b.run DESC LIMIT $4"},
        {"tiedAfter", entry + "AND b.distance = $2 AND b.run > $3 ORDER BY b.run ASC LIMIT $4"},
        {"lower", entry + "AND b.distance < $2 ORDER BY b.distance DESC, b.run ASC LIMIT $3"},
        {"entryOf", entry + "AND b.player = $2"},
        {"replayOf", "SELECT replay FROM runs WHERE id = $1"},
        {"runsOf", "SELECT id, ticket, board, distance, created_ms FROM runs WHERE player = $1 ORDER BY id LIMIT $2"},
        {"schemaVersion", "SELECT COALESCE(MAX(version), 0) FROM schema_migrations"},
        {"addMigration", "INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, $2)"},
    };
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// NULL reads as 0; text that doesn't start with a number makes stoll throw.
long long number(const db::Value& v) { return v ? std::stoll(*v) : 0; }
std::string text(long long v) { return std::to_string(v); }

}  // namespace

// A connection borrowed from the pool for one call; a connection that failed is not kept.
class Storage::Lease {
public:
    // Takes an idle connection, else opens one while fewer than maxConnections exist, else waits
    // for one. A call that holds a Lease should not take a second: with a pool of one it would
    // wait for itself.
    explicit Lease(Storage& s) : storage(s) {
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (!s.idle.empty()) {
                conn = std::move(s.idle.back());
                s.idle.pop_back();
                return;
            }
            if (s.opened < s.maxConnections) {
                // Counted before the lock is let go, so that other threads can't pass the limit
                // during the slow connect, and can use the pool meanwhile.
                ++s.opened;
                lock.unlock();
                try {
                    conn = s.connect();
                } catch (...) {
                    std::lock_guard again(s.mutex);
                    // Gives the place back; otherwise failed attempts would use up the limit for
                    // good.
                    --s.opened;
                    throw;
                }
                return;
            }
            // The lock is held again when the wait ends, so the next pass finds what the condition
            // saw. False means five seconds went by without a connection or a free place.
            if (!s.freed.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return !s.idle.empty() || s.opened < s.maxConnections; }))
                throw db::Unavailable("every database connection is busy");
        }
    }
    ~Lease() {
        std::lock_guard lock(storage.mutex);
        storage.idle.push_back(std::move(conn));
        storage.freed.notify_one();
    }
    db::Connection& operator*() { return *conn; }
    db::Connection* operator->() { return conn.get(); }

private:
    Storage& storage;
    std::unique_ptr<db::Connection> conn;
};

namespace {
// Runs body in a write transaction, rolled back if anything throws.
template <class F>
auto inTransaction(db::Connection& c, F body) {
    // Outside the try: if begin fails there is no transaction to roll back. A commit that throws
    // is rolled back like a failing body.
    c.begin();
    try {
        // The result is kept across the commit, so body must return a value; callers with nothing
        // to say return 0.
        auto out = body();
        c.commit();
        return out;
    } catch (...) {
        c.rollback();
        throw;
    }
}
}  // namespace

std::unique_ptr<Storage> Storage::open(const std::string& url, const std::string& sqlitePath, int connections) {
    std::unique_ptr<Storage> s(new Storage);
    s->url = url;
    s->sqlitePath = sqlitePath;
    // A non-empty url selects Postgres, and sqlitePath is then not used.
    s->postgres = !url.empty();
    // With a limit of 0 or less no call could ever get a connection, so the least is 1.
    s->maxConnections = static_cast<size_t>(std::max(1, connections));
    s->migrate();
    return s;
}

Storage::~Storage() = default;

std::unique_ptr<db::Connection> Storage::connect() {
    std::unique_ptr<db::Connection> c = postgres ? db::openPostgres(url) : db::openSqlite(sqlitePath);
    // Preparing fails on tables that don't exist, so this may only run once migrate() is through.
    prepareAll(*c);
    return c;
}

void Storage::prepareAll(db::Connection& c) {
    for (const auto& [name, sql] : statements(postgres)) c.prepare(name, sql);
}

void Storage::migrate() {
    // Opened directly and not by connect(): on a new database the full set of statements can't be
    // prepared yet. Only the two that need schema_migrations are, after that table is created.
    std::unique_ptr<db::Connection> c = postgres ? db::openPostgres(url) : db::openSqlite(sqlitePath);
    c->exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)");
    c->prepare("schemaVersion", "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    c->prepare("addMigration", "INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, $2)");
    // Ids grow with each insert, and the board orders equal distances by run id, so the earlier
    // run stands first.
    const std::string idColumn =
        postgres ? "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const Migration& m : kMigrations) {
        inTransaction(*c, [&] {
            // Two services starting on one database: one migrates, the other waits and sees it done.
            if (postgres) c->exec("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
            // An empty table gives 0. A database at version 1 leaves here for the first migration
            // and runs the second. The check is inside the transaction, since another service may
            // have migrated while this one waited.
            if (number(c->run("schemaVersion", {}).rows.at(0).at(0)) >= m.version) return 0;
            for (std::string sql : m.statements) {
                // Only the first {ID} in a statement is replaced.
                if (const size_t at = sql.find("{ID}"); at != std::string::npos) sql.replace(at, 4, idColumn);
                c->exec(sql);
            }
            // Recorded in the same transaction as the changes, so a migration that fails midway
            // leaves neither and is tried again at the next start.
            c->run("addMigration", {text(m.version), text(nowMs())});
            return 0;
        });
    }
    // The calls' connections are opened as they are needed, each with every statement prepared.
}

int Storage::getSchemaVersion() {
    Lease c(*this);
    return static_cast<int>(number(c->run("schemaVersion", {}).rows.at(0).at(0)));
}

void Storage::createPlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                           long long now) {
    Lease c(*this);
    c->run("insertPlayer", {id, secretHash, name, text(now)});
}

namespace {
// Reads id and name by position, as both player lookups select them.
std::optional<Storage::Player> onePlayer(const db::Result& r) {
    if (r.rows.empty()) return std::nullopt;
    return Storage::Player{r.rows[0][0].value_or(""), r.rows[0][1].value_or("")};
}
}  // namespace

std::optional<Storage::Player> Storage::playerBySecret(const std::string& secretHash) {
    Lease c(*this);
    return onePlayer(c->run("playerBySecret", {secretHash}));
}

std::optional<Storage::Player> Storage::playerById(const std::string& id) {
    Lease c(*this);
    return onePlayer(c->run("playerById", {id}));
}

bool Storage::setName(const std::string& id, const std::string& name) {
    Lease c(*this);
    // Rows matched, not names altered: setting the name a player already has still gives true, an
    // unknown id false.
    return c->run("setName", {name, id}).changed > 0;
}

// Only an early look: another call may use the ticket right after. What decides is the claim in
// storeOne().
bool Storage::isTicketUsed(const std::string& ticket) {
    Lease c(*this);
    return !c->run("ticketUsed", {ticket}).rows.empty();
}

// Uses up a ticket without storing a run, so a later storeRun() with it gives nullopt. Burning it
// twice changes nothing.
void Storage::burnTicket(const std::string& ticket, const std::string& player, long long now) {
    Lease c(*this);
    c->run("claimTicket", {ticket, player, text(now)});
}

// One more than the number of bests strictly farther. With one best at 900 and two at 700, a
// distance of 700 ranks 1 + 1 = 2 and 500 ranks 1 + 3 = 4.
long long Storage::rankOf(db::Connection& c, const std::string& board, long long distance) {
    return 1 + number(c.run("above", {board, text(distance)}).rows.at(0).at(0));
}

std::optional<Storage::Stored> Storage::storeRun(const NewRun& run) {
    Lease c(*this);
    // nullopt means the ticket was used before. CopiedRun passes through and rolls everything
    // back, the ticket's claim included.
    return inTransaction(*c, [&] { return storeOne(*c, run); });
}

void Storage::importRuns(const std::vector<Import>& runs) {
    Lease c(*this);
    // One transaction for the whole list: any exception, CopiedRun too, undoes every run before
    // it. A run whose ticket is already claimed is passed over, so importing the same list again
    // adds nothing.
    inTransaction(*c, [&] {
        for (const Import& i : runs) {
            // The player has to exist before the run that refers to it. A known player keeps the
            // stored name and secret hash.
            if (c->run("playerById", {i.player}).rows.empty())
                c->run("insertPlayer", {i.player, i.secretHash, i.name, text(i.run.nowMs)});
            storeOne(*c, i.run);
        }
        return 0;
    });
}

// Must be called inside a transaction: the claim, the run, the best and the counts are separate
// statements that only hold together if they commit as one.
std::optional<Storage::Stored> Storage::storeOne(db::Connection& c, const NewRun& run) {
    // The insert does nothing on a ticket already in the table, and zero changed rows is how that
    // shows.
    if (c.run("claimTicket", {run.ticket, run.player, text(run.nowMs)}).changed == 0) return std::nullopt;
    // Has to come before bestOf, whose answer decides which count goes down. On SQLite the write
    // lock taken at the transaction's start already keeps others out, so a plain SELECT will do.
    c.run("lockPlayer", {run.player});
    Stored out;
    // The ticket is this transaction's alone now: a conflict is the same taps on the board.
    const db::Result inserted = c.run(
        "insertRun", {run.ticket, run.board, run.player, text(run.distance), text(run.deathStep), run.seed,
                      text(run.nowMs), run.replay, run.tapsDigest.empty() ? db::Value() : db::Value(run.tapsDigest)});
    // RETURNING gives no row when the insert was skipped.
    if (inserted.rows.empty()) throw CopiedRun();
    out.run = number(inserted.rows.at(0).at(0));
    const db::Result best = c.run("bestOf", {run.board, run.player});
    // Only a strictly greater distance replaces the best, so a tie keeps the older run and its
    // place among equals.
    const bool first = best.rows.empty();
    // Counts change in the order of their distances, so two transactions cannot wait on each other.
    if (first || number(best.rows[0][0]) < run.distance) {
        // Going from 700 to 900 takes one from the count at 700 and adds one at 900, so each best
        // is counted once. A first run has nothing to take away.
        if (!first) c.run("countDown", {run.board, best.rows[0][0]});
        c.run("countUp", {run.board, text(run.distance)});
        c.run("putBest", {run.board, run.player, text(out.run), text(run.distance), text(run.nowMs)});
    }
    // The rank of this run's distance, counted after the update. A run short of the player's own
    // best has that best among those above it.
    out.rank = rankOf(c, run.board, run.distance);
    return out;
}

// Expects rows by falling distance, the first of them at firstRank: 900, 700, 700, 500 from 1 get
// ranks 1, 2, 2, 4. Callers that pass 0 use the rows alone and set ranks themselves.
std::vector<Storage::Entry> Storage::entries(const db::Result& r, long long firstRank) {
    std::vector<Entry> out;
    for (const db::Row& row : r.rows) {
        Entry e;
        e.player = row[0].value_or("");
        e.name = row[1].value_or("");
        e.distance = number(row[2]);
        e.run = number(row[3]);
        e.whenMs = number(row[4]);
        // Equal distances share a rank; the next distance down takes its place in the order.
        if (out.empty())
            e.rank = firstRank;
        else
            e.rank =
                out.back().distance == e.distance ? out.back().rank : firstRank + static_cast<long long>(out.size());
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<Storage::Entry> Storage::top(const std::string& board, int limit) {
    Lease c(*this);
    return entries(c->run("top", {board, text(limit)}), 1);
}

std::optional<Storage::Entry> Storage::entryOf(const std::string& board, const std::string& player) {
    Lease c(*this);
    std::vector<Entry> e = entries(c->run("entryOf", {board, player}), 0);
    if (e.empty()) return std::nullopt;
    e[0].rank = rankOf(*c, board, e[0].distance);
    return e[0];
}

// Builds a window of up to limit entries, the player's included, so limit must be at least 1. With
// 900, 700, 700 (the player), 700, 500, 400 and a limit of 5, side is 2: one tie and the 900 go
// above, then one tie and the 500 below.
std::vector<Storage::Entry> Storage::around(const std::string& board, const std::string& player, int limit) {
    Lease c(*this);
    std::vector<Entry> mine = entries(c->run("entryOf", {board, player}), 0);
    if (mine.empty()) return {};
    const Entry me = mine[0];
    const int side = std::max(0, (limit - 1) / 2);
    const std::string d = text(me.distance), r = text(me.run), k = text(side);
    // The nearest entries above (ties first, then higher distances) and below, each by an
    // index range from the player's own place.
    std::vector<Entry> above = entries(c->run("tiedBefore", {board, d, r, k}), 0);
    // Fewer ties than asked for means all of the earlier ones are in, so the remaining places go
    // to higher distances without leaving a gap.
    if (static_cast<int>(above.size()) < side) {
        std::vector<Entry> higher =
            entries(c->run("higher", {board, d, text(side - static_cast<int>(above.size()))}), 0);
        above.insert(above.end(), higher.begin(), higher.end());
    }
    // Places left unused above go below: at the top of the board a limit of 5 asks for 4 here. The
    // reverse isn't done, so near the bottom the window comes out shorter.
    std::vector<Entry> below =
        entries(c->run("tiedAfter", {board, d, r, text(limit - 1 - static_cast<int>(above.size()))}), 0);
    // Room is left only when the later ties have run out, so the lower distances follow on
    // directly.
    const int room = limit - 1 - static_cast<int>(above.size() + below.size());
    if (room > 0) {
        std::vector<Entry> lower = entries(c->run("lower", {board, d, text(room)}), 0);
        below.insert(below.end(), lower.begin(), lower.end());
    }
    // The rows above were collected nearest first; reversing them puts the farthest distance at
    // the front, which the ranks below rely on.
    std::vector<Entry> out(above.rbegin(), above.rend());
    out.push_back(me);
    out.insert(out.end(), below.begin(), below.end());
    // The window is a stretch of the board: past its first distance, every entry above one of
    // it is in the window but those tied with the first.
    const long long first = out.front().distance;
    const long long firstRank = rankOf(*c, board, first);
    // Counted on the whole board, as ties with the first entry may lie outside the window.
    const long long tiedWithFirst = number(c->run("countAt", {board, text(first)}).rows.at(0).at(0));
    for (Entry& e : out) {
        if (e.distance == first) {
            e.rank = firstRank;
            continue;
        }
        // If the window starts at 700 with rank 2 and the board has three entries at 700, the next
        // distance ranks 2 + 3 = 5 even when only two of them are in view. Each entry between the
        // two distances then adds one.
        e.rank = firstRank + tiedWithFirst;
        for (const Entry& other : out)
            if (other.distance < first && other.distance > e.distance) ++e.rank;
    }
    return out;
}

std::optional<std::string> Storage::replayOf(long long run) {
    Lease c(*this);
    const db::Result r = c->run("replayOf", {text(run)});
    // No run with this id.
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0][0];
}

std::vector<Storage::RunInfo> Storage::runsOf(const std::string& player, int limit) {
    // Oldest first, so a limit smaller than the player's number of runs leaves out the newest.
    Lease c(*this);
    std::vector<RunInfo> out;
    // Naming .rows directly keeps the whole returned Result alive for the loop. The columns are
    // read in the order the statement selects them.
    for (const db::Row& row : c->run("runsOf", {player, text(limit)}).rows)
        out.push_back({number(row[0]), row[1].value_or(""), row[2].value_or(""), number(row[3]), number(row[4])});
    return out;
}
