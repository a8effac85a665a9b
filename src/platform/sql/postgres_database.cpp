// PostgreSQL behind the Database seam, over libpq with text parameters (PQexecParams), so
// values never become part of the statement text.
#include <libpq-fe.h>

#include <charconv>

#include "platform/log/log.h"
#include "platform/sql/database.h"

namespace apo::sql {

namespace {

// Owns the connection it is given and finishes it on destruction.
class PostgresDatabase final : public Database {
  public:
    explicit PostgresDatabase(PGconn* conn) : conn_(conn) {}
    ~PostgresDatabase() override { PQfinish(conn_); }
    Backend Kind() const override { return Backend::Postgres; }

    Result Execute(std::string_view statement, const std::vector<Param>& params) override {
        // Holds the digits of the integer parameters while values points at them. It has its full
        // size from the start, because growing it later could move short strings and leave those
        // pointers dangling.
        std::vector<std::string> texts(params.size());
        // An entry that stays nullptr reaches the server as SQL NULL, which is how a nullptr_t
        // parameter is sent.
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<int64_t>(params[i])) {
                texts[i] = std::to_string(std::get<int64_t>(params[i]));
                values[i] = texts[i].c_str();
            } else if (std::holds_alternative<std::string>(params[i])) {
                values[i] = std::get<std::string>(params[i]).c_str();
            }
        }
        std::string text(statement);
        // Without a type list the server infers each parameter's type from the statement. Lengths
        // and formats can be null because each value is zero-terminated text, and the final 0 asks
        // for results as text too.
        PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
        return Collect(res);
    }

    Result ExecuteScript(std::string_view script) override {
        std::string text(script);
        // PQexec accepts several statements separated by semicolons but returns the result of the
        // last one only.
        return Collect(PQexec(conn_, text.c_str()));
    }

  private:
    // Takes over res and clears it on both paths. A null res is reported by PQresultStatus as a
    // fatal error, so it ends in the error branch.
    Result Collect(PGresult* res) {
        Result result;
        ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            result.ok = true;
            int rows = PQntuples(res), columns = PQnfields(res);
            for (int r = 0; r < rows; ++r) {
                Row row;
                for (int c = 0; c < columns; ++c) {
                    if (PQgetisnull(res, r, c)) {
                        row.emplace_back(std::nullopt);
                    } else {
                        row.emplace_back(
                            std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
                    }
                }
                result.rows.push_back(std::move(row));
            }
            // The count comes as text: "3" after an UPDATE of three rows, and an empty string
            // after a command such as CREATE TABLE, which leaves changed at 0.
            const char* tuples = PQcmdTuples(res);
            if (tuples && *tuples) {
                std::from_chars(tuples, tuples + std::char_traits<char>::length(tuples),
                                result.changed);
            }
        } else {
            result.error = PQresultErrorMessage(res);
            // A null result carries no message of its own, so the connection's last one is used.
            if (result.error.empty()) result.error = PQerrorMessage(conn_);
        }
        PQclear(res);
        return result;
    }

    PGconn* conn_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& connection, std::string* error) {
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // libpq's message names host and port at most, never the password.
        if (error)
            *error = std::string("cannot connect to PostgreSQL: ") +
                     (conn ? PQerrorMessage(conn) : "no memory");
        // libpq returns an object even when the connection fails, and it must be finished after
        // its message is read. A null is ignored.
        PQfinish(conn);
        return nullptr;
    }
    // Keep notices (e.g. "relation already exists, skipping") out of standard error.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresDatabase>(conn);
}

}  // namespace apo::sql
