#pragma once
// The SQL the store speaks, over SQLite or PostgreSQL: statements with parameters $1, $2, ...
// (both read them so), rows of typed values, and a pool of connections, each used by one thread
// at a time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace swarm::board {

// Bytes, as distinct from text.
struct Blob {
    std::string bytes;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

class SqlRow {
public:
    explicit SqlRow(std::vector<SqlValue> values) : values_(std::move(values)) {}
    bool null(std::size_t column) const { return std::holds_alternative<std::nullptr_t>(values_.at(column)); }
    std::int64_t integer(std::size_t column) const;
    double real(std::size_t column) const;
    std::string text(std::size_t column) const;
    std::string blob(std::size_t column) const;
    std::optional<std::string> optionalText(std::size_t column) const;

private:
    std::vector<SqlValue> values_;
};

struct SqlResult {
    std::vector<SqlRow> rows;
    std::int64_t changed = 0;  // rows an INSERT, UPDATE or DELETE changed
};

class SqlError : public std::runtime_error {
public:
    // Unique: a unique index refused the row. Unavailable: the database cannot be reached or
    // is busy beyond waiting; the connection is dropped.
    enum class Kind { Unique, Unavailable, Other };
    SqlError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

enum class Dialect { Sqlite, Postgres };

class Connection {
public:
    virtual ~Connection() = default;
    // One statement; throws SqlError.
    virtual SqlResult run(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // A transaction that will write: SQLite takes its write lock at once, so two writers never
    // meet halfway.
    virtual void beginWrite() = 0;
};

// Commits when told to, rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Connection& c) : connection_(c) { c.beginWrite(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

class Database {
public:
    // "sqlite:PATH" or "postgresql://..." (also "postgres://..."); nothing, with the reason in
    // `error`, when the URL names neither or the first connection fails.
    static std::unique_ptr<Database> open(const std::string& url, std::string& error);

    Dialect dialect() const { return dialect_; }
    // Runs `use` on a connection of the pool that nobody else uses meanwhile. A connection that
    // failed as unavailable is not given out again.
    template <class Use>
    auto with(Use&& use) {
        Lease lease(*this);
        try {
            return use(*lease.connection);
        } catch (const SqlError& e) {
            if (e.kind == SqlError::Kind::Unavailable) lease.broken = true;
            throw;
        }
    }

private:
    using Connect = std::function<std::unique_ptr<Connection>()>;
    Database(Dialect dialect, Connect connect, std::unique_ptr<Connection> first);
    struct Lease {
        explicit Lease(Database& db);
        ~Lease();
        Database& db;
        std::unique_ptr<Connection> connection;
        bool broken = false;
    };
    // Enough for every worker and a share of the HTTP threads; more wait their turn.
    static constexpr std::size_t kMostConnections = 16;

    Dialect dialect_;
    Connect connect_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
};

std::unique_ptr<Connection> connectSqlite(const std::string& path);
std::unique_ptr<Connection> connectPostgres(const std::string& url);

}  // namespace swarm::board
