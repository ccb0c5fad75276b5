/*
 * Runs named prepared statements over a single libpq connection and turns the answers into rows of
 * text. run() and exec() first restore a lost connection, then hand the server's result to
 * check(), which frees a failed one and throws: Unavailable for troubles that pass, runtime_error
 * for the rest. prepare() keeps the text of its statement, so that a new session can be given the
 * same names again. Nothing here locks, so two threads must not use one object at once.
 */
#include <map>

#include <libpq-fe.h>

#include "Db.h"

namespace db {
namespace {

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& url) : url(url) {
        handle = PQconnectdb(url.c_str());
        if (PQstatus(handle) != CONNECTION_OK) throw Unavailable(std::string("PostgreSQL: ") + PQerrorMessage(handle));
        quiet();
    }
    ~PostgresConnection() override { PQfinish(handle); }

    void prepare(const std::string& name, const std::string& sql) override {
        texts[name] = sql;
        prepareOne(name, sql);
    }

    Result run(const std::string& name, const std::vector<Value>& params) override {
        reconnectIfLost();
        std::vector<const char*> values;
        values.reserve(params.size());
        // The pointers borrow from params, which outlives the call. A null pointer is how libpq
        // takes NULL, so an empty optional and an empty string stay apart.
        for (const Value& p : params) values.push_back(p ? p->c_str() : nullptr);
        PGresult* r =
            PQexecPrepared(handle, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
        check(r, name);
        Result out;
        const int rows = PQntuples(r), columns = PQnfields(r);
        out.rows.reserve(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, i, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c))));
            }
            out.rows.push_back(std::move(row));
        }
        const char* changed = PQcmdTuples(r);
        // PQcmdTuples() answers in text: "3" after an UPDATE of three rows, and an empty string
        // for commands that count no rows, which becomes 0.
        out.changed = changed && *changed ? std::atoll(changed) : 0;
        PQclear(r);
        return out;
    }

    void exec(const std::string& sql) override {
        reconnectIfLost();
        PGresult* r = PQexec(handle, sql.c_str());
        check(r, "statement");
        PQclear(r);
    }
    void begin() override { exec("BEGIN"); }
    void commit() override { exec("COMMIT"); }
    // Sends nothing when the connection is lost or no transaction is open: the server drops an
    // open transaction together with its session. The outcome is not looked at, as a noexcept
    // method has no way to report it.
    void rollback() noexcept override {
        if (PQstatus(handle) == CONNECTION_OK && PQtransactionStatus(handle) != PQTRANS_IDLE)
            PQclear(PQexec(handle, "ROLLBACK"));
    }
    bool isPostgres() const override { return true; }

private:
    // The setting belongs to the session, so it is sent again after a reset.
    void quiet() { PQclear(PQexec(handle, "SET client_min_messages TO warning")); }

    void prepareOne(const std::string& name, const std::string& sql) {
        PGresult* r = PQprepare(handle, name.c_str(), sql.c_str(), 0, nullptr);
        check(r, "preparing " + name);
        PQclear(r);
    }

    // A connection lost to a restart of the database comes back here once it is up again; the
    // statements go with the session, so they are prepared anew.
    void reconnectIfLost() {
        if (PQstatus(handle) == CONNECTION_OK) return;
        PQreset(handle);
        if (PQstatus(handle) != CONNECTION_OK) throw Unavailable(std::string("PostgreSQL: ") + PQerrorMessage(handle));
        quiet();
        for (const auto& [name, sql] : texts) prepareOne(name, sql);
    }

    void check(PGresult* r, const std::string& what) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // Copied before PQclear() frees the result that state points into. Errors raised by libpq
        // itself carry no SQLSTATE and leave this empty, which counts as passing below.
        const std::string code = state ? state : "";
        const std::string why = what + ": " + PQerrorMessage(handle);
        PQclear(r);
        // Connection lost, server shutting down or starting, out of resources, or a conflict
        // between transactions: all pass.
        const bool passing = PQstatus(handle) != CONNECTION_OK || code.empty() || code.rfind("08", 0) == 0 ||
                             code.rfind("57", 0) == 0 || code.rfind("53", 0) == 0 || code == "40001" || code == "40P01";
        if (passing) throw Unavailable(why);
        throw std::runtime_error(why);
    }

    std::string url;
    PGconn* handle = nullptr;
    std::map<std::string, std::string> texts;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace db
