#include <map>
#include <thread>

#include <sqlite3.h>

#include "Db.h"

namespace db {
namespace {

class SqliteConnection : public Connection {
public:
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one
    // object at the same time.
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands back a handle even when opening fails. It carries the message and
        // still has to be closed.
        if (rc != SQLITE_OK) {
            const std::string why = handle ? sqlite3_errmsg(handle) : "out of memory";
            sqlite3_close(handle);
            throw Unavailable("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(handle, 5000);
        exec("PRAGMA journal_mode=WAL");
        // A 201 promises the run is stored: on disk before the answer.
        exec("PRAGMA synchronous=FULL");
        // SQLite leaves foreign keys unchecked unless each connection asks; the reference from
        // runs to players depends on it.
        exec("PRAGMA foreign_keys=ON");
    }
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    ~SqliteConnection() override {
        for (auto& [name, statement] : statements) sqlite3_finalize(statement);
        sqlite3_close(handle);
    }

    void prepare(const std::string& name, const std::string& sql) override {
        // $N in the shared texts is SQLite's ?N.
        std::string text = sql;
        // Every dollar sign is rewritten, so a statement's text can use it for nothing but
        // parameters.
        for (char& c : text)
            if (c == '$') c = '?';
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::logic_error("statement " + name + ": " + sqlite3_errmsg(handle));
        statements[name] = statement;
    }

    Result run(const std::string& name, const std::vector<Value>& params) override {
        // A name that was never prepared throws std::out_of_range here.
        sqlite3_stmt* statement = statements.at(name);
        sqlite3_reset(statement);
        // A reset keeps the old bindings; clearing them makes a parameter the caller leaves out
        // NULL and not the last call's value.
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            if (params[i])
                sqlite3_bind_text(statement, at, params[i]->data(), static_cast<int>(params[i]->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, at);
        }
        Result out;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // Copied before the reset, as a later call on the handle may replace the message.
                const std::string why = sqlite3_errmsg(handle);
                sqlite3_reset(statement);
                fail(rc, name + ": " + why);
            }
            Row row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    // The text is fetched before its length: the fetch may convert the value, an
                    // integer for one, and the byte count is then that of the converted text.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            out.rows.push_back(std::move(row));
        }
        // Meaningful after an INSERT, UPDATE or DELETE only; a SELECT leaves the count of an
        // earlier write standing.
        out.changed = sqlite3_changes(handle);
        sqlite3_reset(statement);
        return out;
    }

    void exec(const std::string& sql) override {
        char* error = nullptr;
        const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string why = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            fail(rc, why);
        }
    }
    // IMMEDIATE takes the write lock at the start, so waiting happens here. A transaction that
    // read first and wrote later could fail midway if another writer got in between.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() noexcept override {
        // Some errors make SQLite roll back by itself. Autocommit is then on again, and a second
        // ROLLBACK would only be an error.
        if (!sqlite3_get_autocommit(handle)) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool isPostgres() const override { return false; }

private:
    [[noreturn]] static void fail(int rc, const std::string& why) {
        // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
        // = 5, SQLITE_BUSY.
        switch (rc & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_IOERR:
            case SQLITE_FULL:
            case SQLITE_CANTOPEN:
            case SQLITE_READONLY:
            case SQLITE_PROTOCOL:
                throw Unavailable(why);
            default:
                throw std::runtime_error(why);
        }
    }

    sqlite3* handle = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace db
