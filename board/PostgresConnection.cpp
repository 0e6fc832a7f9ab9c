// The store's SQL on PostgreSQL through libpq: text in and out, bytes as bytea.
#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "board/Database.h"

namespace swarm::board {

namespace {

// Column types as PostgreSQL numbers them (catalog/pg_type.h, which only the server's headers carry).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

std::string numberText(double d) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, end);
}

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw SqlError(SqlError::Kind::Unavailable, "cannot connect to PostgreSQL: " + why);
        }
        // Notices (a table that exists already) are not the log's business.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlValue& p = params[i];
            if (std::holds_alternative<std::nullptr_t>(p)) continue;
            if (const auto* n = std::get_if<std::int64_t>(&p)) texts[i] = std::to_string(*n);
            else if (const auto* d = std::get_if<double>(&p)) texts[i] = numberText(*d);
            else if (const auto* s = std::get_if<std::string>(&p)) texts[i] = *s;
            else if (const auto* b = std::get_if<Blob>(&p)) {
                texts[i] = b->bytes;
                formats[i] = 1;
            }
            values[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                              lengths.data(), formats.data(), 0));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r.get());
        SqlResult result;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            std::vector<SqlValue> values;
            for (int c = 0; c < PQnfields(r.get()); ++c) values.push_back(value(r.get(), row, c));
            result.rows.emplace_back(std::move(values));
        }
        const char* changed = PQcmdTuples(r.get());
        if (changed && *changed) std::from_chars(changed, changed + std::strlen(changed), result.changed);
        return result;
    }

    void beginWrite() override { run("BEGIN", {}); }

private:
    static SqlValue value(PGresult* r, int row, int c) {
        if (PQgetisnull(r, row, c)) return nullptr;
        const char* text = PQgetvalue(r, row, c);
        const std::size_t length = static_cast<std::size_t>(PQgetlength(r, row, c));
        switch (PQftype(r, c)) {
            case kInt2:
            case kInt4:
            case kInt8: {
                std::int64_t n = 0;
                std::from_chars(text, text + length, n);
                return n;
            }
            case kFloat4:
            case kFloat8: {
                double d = 0;
                std::from_chars(text, text + length, d);
                return d;
            }
            case kBool: return static_cast<std::int64_t>(text[0] == 't');
            case kBytea: {
                std::size_t size = 0;
                unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
                if (!bytes) throw SqlError(SqlError::Kind::Other, "PostgreSQL: bytes that do not read");
                Blob blob{std::string(reinterpret_cast<const char*>(bytes), size)};
                PQfreemem(bytes);
                return blob;
            }
            default: return std::string(text, length);
        }
    }

    [[noreturn]] void fail(PGresult* r) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const std::string what = std::string("PostgreSQL: ") + (r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        if (state && std::strcmp(state, "23505") == 0) throw SqlError(SqlError::Kind::Unique, what);
        // Class 08 is the connection's; 57P is the server shutting down.
        if (PQstatus(conn_) != CONNECTION_OK || (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0)))
            throw SqlError(SqlError::Kind::Unavailable, what);
        throw SqlError(SqlError::Kind::Other, what);
    }

    PGconn* conn_;
};

}  // namespace

std::unique_ptr<Connection> connectPostgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace swarm::board
