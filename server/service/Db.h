#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// One connection to the database, through prepared statements only: statements are named and
// their texts fixed in the code; values from outside go in as bound parameters, never as SQL.
namespace db {

// The database cannot answer now (down, unreachable, locked, out of room): try again later.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Value = std::optional<std::string>;  // bound and read as text; empty: NULL
using Row = std::vector<Value>;

struct Result {
    std::vector<Row> rows;
    long long changed = 0;  // rows an INSERT, UPDATE or DELETE touched
};

class Connection {
public:
    virtual ~Connection() = default;
    // Statement texts use $1, $2... for parameters (each once, in order).
    virtual void prepare(const std::string& name, const std::string& sql) = 0;
    virtual Result run(const std::string& name, const std::vector<Value>& params) = 0;
    // Schema changes and transaction control: fixed texts with no parameters.
    virtual void exec(const std::string& sql) = 0;
    // A write transaction: takes the write lock at once where the backend has one.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool isPostgres() const = 0;
};

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);

}  // namespace db
