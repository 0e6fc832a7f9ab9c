#include "board/Database.h"

namespace swarm::board {

namespace {
[[noreturn]] void wrongType(std::size_t column, const char* wanted) {
    throw SqlError(SqlError::Kind::Other, "column " + std::to_string(column) + " is not " + wanted);
}
}  // namespace

std::int64_t SqlRow::integer(std::size_t column) const {
    const SqlValue& v = values_.at(column);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    wrongType(column, "a whole number");
}

double SqlRow::real(std::size_t column) const {
    const SqlValue& v = values_.at(column);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    wrongType(column, "a number");
}

std::string SqlRow::text(std::size_t column) const {
    const SqlValue& v = values_.at(column);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    wrongType(column, "a text");
}

std::string SqlRow::blob(std::size_t column) const {
    const SqlValue& v = values_.at(column);
    if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    wrongType(column, "bytes");
}

std::optional<std::string> SqlRow::optionalText(std::size_t column) const {
    if (null(column)) return std::nullopt;
    return text(column);
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        connection_.run("ROLLBACK");
    } catch (const SqlError&) {
        // A connection that is gone has rolled back by itself.
    }
}

void Transaction::commit() {
    connection_.run("COMMIT");
    done_ = true;
}

std::unique_ptr<Database> Database::open(const std::string& url, std::string& error) {
    Dialect dialect;
    Connect connect;
    if (url.starts_with("sqlite:")) {
        dialect = Dialect::Sqlite;
        const std::string path = url.substr(7);
        if (path.empty()) {
            error = "sqlite: needs a file, as sqlite:board.db";
            return nullptr;
        }
        connect = [path] { return connectSqlite(path); };
    } else if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        dialect = Dialect::Postgres;
        connect = [url] { return connectPostgres(url); };
    } else {
        error = "--db takes sqlite:PATH or postgresql://...";
        return nullptr;
    }
    try {
        return std::unique_ptr<Database>(new Database(dialect, connect, connect()));
    } catch (const SqlError& e) {
        error = e.what();
        return nullptr;
    }
}

Database::Database(Dialect dialect, Connect connect, std::unique_ptr<Connection> first)
    : dialect_(dialect), connect_(std::move(connect)), open_(1) {
    idle_.push_back(std::move(first));
}

Database::Lease::Lease(Database& db) : db(db) {
    std::unique_lock lock(db.mutex_);
    db.returned_.wait(lock, [&] { return !db.idle_.empty() || db.open_ < kMostConnections; });
    if (!db.idle_.empty()) {
        connection = std::move(db.idle_.back());
        db.idle_.pop_back();
        return;
    }
    ++db.open_;
    lock.unlock();
    try {
        connection = db.connect_();
    } catch (...) {
        lock.lock();
        --db.open_;
        db.returned_.notify_one();
        throw;
    }
}

Database::Lease::~Lease() {
    const std::lock_guard lock(db.mutex_);
    if (broken || !connection) --db.open_;
    else db.idle_.push_back(std::move(connection));
    db.returned_.notify_one();
}

}  // namespace swarm::board
