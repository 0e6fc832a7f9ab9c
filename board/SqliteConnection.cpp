// The store's SQL on SQLite: one file, shared by the server processes of one machine through
// SQLite's own locking, in write-ahead mode so that reads never wait for a write.
#include <sqlite3.h>

#include <unordered_map>

#include "board/Database.h"

namespace swarm::board {

namespace {

// How long a statement waits for another process's write before it gives up.
constexpr int kBusyMilliseconds = 10'000;

// One SQLite handle and the statements compiled on it, cached by their text. The handle is opened
// without SQLite's own mutex, so only one thread at a time may use it.
class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int opened = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            // A failed open usually still leaves a handle, which carries the message and has to be
            // closed; it is null only when there was no memory for one.
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
            sqlite3_close(db_);
            db_ = nullptr;
            throw SqlError(SqlError::Kind::Unavailable, "cannot open the database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        try {
            run("PRAGMA journal_mode = WAL", {});
            // An accepted game is on the disk before its id is answered.
            run("PRAGMA synchronous = FULL", {});
        } catch (const SqlError&) {
            // The destructor does not run for an object whose constructor throws, so the handle is
            // given up here.
            close();
            throw;
        }
    }
    ~SqliteConnection() override { close(); }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = prepared(sql);
        // The cached statement may stand where an earlier run that threw left it. A reset keeps
        // the old bindings, so they are cleared as well.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) bind(statement, i + 1, params[i]);
        SqlResult result;
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) fail(step);
            std::vector<SqlValue> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) row.push_back(column(statement, c));
            result.rows.emplace_back(std::move(row));
        }
        // SQLite's count is that of the last INSERT, UPDATE or DELETE, so after a SELECT it
        // belongs to an older statement.
        result.changed = sqlite3_changes(db_);
        sqlite3_reset(statement);
        return result;
    }

    // Takes the write lock at once, waiting for it if need be. A plain BEGIN that read first could
    // fail at its first write without waiting, if another process had written meanwhile.
    void beginWrite() override { run("BEGIN IMMEDIATE", {}); }

private:
    // Statements go first: sqlite3_close refuses a handle that still has some.
    void close() {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // Entries stay until close, so values belong in the parameters, not in the text. Only the
    // first statement of a text is compiled; what follows it is ignored.
    sqlite3_stmt* prepared(const std::string& sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errcode(db_));
        statements_.emplace(sql, statement);
        return statement;
    }

    void bind(sqlite3_stmt* statement, std::size_t number, const SqlValue& value) {
        // SQLite takes $1 for a name and numbers names as they first appear. In Store::complete's
        // rejecting UPDATE, $3 comes first and gets index 1, while $1 gets index 4; binding by
        // position would mix them up.
        const int index = sqlite3_bind_parameter_index(statement, ("$" + std::to_string(number)).c_str());
        if (index == 0) throw SqlError(SqlError::Kind::Other, "no parameter $" + std::to_string(number));
        int bound = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) bound = sqlite3_bind_null(statement, index);
        else if (const auto* i = std::get_if<std::int64_t>(&value)) bound = sqlite3_bind_int64(statement, index, *i);
        else if (const auto* d = std::get_if<double>(&value)) bound = sqlite3_bind_double(statement, index, *d);
        else if (const auto* s = std::get_if<std::string>(&value))
            bound = sqlite3_bind_text64(statement, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if (const auto* b = std::get_if<Blob>(&value))
            bound = sqlite3_bind_blob64(statement, index, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) fail(bound);
    }

    static SqlValue column(sqlite3_stmt* statement, int c) {
        switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, c));
            case SQLITE_FLOAT: return sqlite3_column_double(statement, c);
            case SQLITE_TEXT:
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
                // SQLite gives a null pointer for a blob of no bytes.
                return Blob{std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c)))};
            }
            default: return nullptr;
        }
    }

    // Reads the handle's last error, so no other call on it may come between the failure and this.
    // The low byte of a code is its primary code: SQLITE_IOERR_READ, 266, gives 10, SQLITE_IOERR.
    // Uniqueness shows only in the extended code, and Store relies on that kind to recognise games
    // sent twice.
    [[noreturn]] void fail(int code) {
        const std::string what = std::string("SQLite: ") + sqlite3_errmsg(db_);
        const int primary = code & 0xff;
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
            sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw SqlError(SqlError::Kind::Unique, what);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
            throw SqlError(SqlError::Kind::Unavailable, what);
        throw SqlError(SqlError::Kind::Other, what);
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Connection> connectSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace swarm::board
