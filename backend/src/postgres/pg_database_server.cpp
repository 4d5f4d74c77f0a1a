/*
 * Runs the backend's statements on PostgreSQL and returns rows as JSON objects. Named parameters
 * are rewritten to numbered ones on the way in, and the text answers are converted by column type
 * on the way out. One connection is kept and replaced when it breaks, except within a transaction,
 * which execute tracks by the first word of each statement. PgError from a statement leaves as
 * DatabaseError.
 */
#include "quillmoth/backend/postgres/pg_database_server.hpp"

#include <cctype>
#include <map>

namespace quillmoth::backend::postgres {
namespace {

// Type oids of pg_type that answer in another form than text.
constexpr unsigned int kBool = 16;
constexpr unsigned int kBytea = 17;
constexpr unsigned int kInt8 = 20;
constexpr unsigned int kInt2 = 21;
constexpr unsigned int kInt4 = 23;
constexpr unsigned int kFloat4 = 700;
constexpr unsigned int kFloat8 = 701;
constexpr unsigned int kNumeric = 1700;
constexpr unsigned int kTimestamp = 1114;
constexpr unsigned int kTimestamptz = 1184;

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Returns null for an absent name, which text_form then sends as SQL NULL. The pointer is into
// params.
const nlohmann::json* named(const Params& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Strings go without JSON quotes; numbers, arrays and objects go as their JSON text. Binary uses
// PostgreSQL's hex form, so the bytes 10 and 255 become "\x0aff".
PgParam text_form(const nlohmann::json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
    if (value->is_string()) return value->get<std::string>();
    if (value->is_binary()) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text = "\\x";
        for (const std::uint8_t byte : value->get_binary()) {
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
        return text;
    }
    return value->dump();
}

// ":name" becomes "$n" outside quoted text; "::" casts are left alone.
struct Numbered {
    std::string sql;
    // Element 0 belongs to $1.
    std::vector<PgParam> params;
};

// "a = :x AND b = :y OR c = :x" becomes "a = $1 AND b = $2 OR c = $1" with two parameters: a
// repeated name keeps its number and its value is sent once.
Numbered numbered(const std::string& sql, const Params& params) {
    Numbered out;
    std::map<std::string, std::size_t, std::less<>> numbers;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            // A doubled quote, as in 'it''s', closes and at once reopens the text, so it needs no
            // case of its own.
            if (c == quote) quote = 0;
            out.sql += c;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        // Both colons are consumed together; otherwise the second one in "::text" would start a
        // parameter called text.
        if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            out.sql += "::";
            ++i;
            continue;
        }
        if (c != ':' || i + 1 >= sql.size() || !is_name_char(sql[i + 1])) {
            out.sql += c;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && is_name_char(sql[end])) ++end;
        const std::string name = sql.substr(i + 1, end - i - 1);
        // The number is computed before the push, so the first name gets 1. For a known name
        // try_emplace changes nothing and the earlier number is used.
        auto [found, added] = numbers.try_emplace(name, out.params.size() + 1);
        if (added) out.params.push_back(text_form(named(params, name)));
        out.sql += '$';
        out.sql += std::to_string(found->second);
        // The loop's own increment then moves to the character after the name.
        i = end - 1;
    }
    return out;
}

// Expects a hex digit and does not check for one.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Starts at 2 to skip the leading "\x": "\x0aff" gives the two bytes 10 and 255.
std::string bytes_of(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 2; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1]));
    return bytes;
}

// "2026-01-02 03:04:05.5+00" (the session is in UTC) in the backend's one text form
// "2026-01-02T03:04:05.500000+00:00".
std::string backend_time(const std::string& text) {
    // The search starts at 19, the length of "2026-01-02 03:04:05", so that the hyphens of the
    // date are not taken for a zone. A timestamp without a zone finds nothing and is kept whole.
    const std::size_t zone = text.find_first_of("+-", 19);
    std::string time = text.substr(0, zone);
    if (time.size() > 10) time[10] = 'T';
    const std::size_t dot = time.find('.');
    std::string fraction = dot == std::string::npos ? std::string() : time.substr(dot + 1);
    // With no dot the position is npos, and min then leaves the length as it is.
    time.resize(std::min(time.size(), dot));
    // Pads with zeros to six digits: "5" becomes "500000" and no fraction becomes "000000".
    fraction.resize(6, '0');
    time += '.';
    time += fraction;
    time += "+00:00";
    return time;
}

// Booleans become the numbers 1 and 0, and bytea becomes a string of raw bytes. Types not listed,
// json among them, stay text and are not parsed.
nlohmann::json answered(unsigned int type, const std::string& text) {
    switch (type) {
        case kBool:
            return text == "t" ? 1 : 0;
        case kInt2:
        case kInt4:
        case kInt8:
            return std::stoll(text);
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return std::stod(text);
        case kBytea:
            return bytes_of(text);
        case kTimestamp:
        case kTimestamptz:
            return backend_time(text);
        default:
            return text;
    }
}

// "commit;" gives "COMMIT". SQL that starts with a space or a comment gives an empty word, so
// transaction statements must begin with their keyword to be tracked.
std::string statement_word(const std::string& sql) {
    std::string word;
    for (const char c : sql) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

}  // namespace

// Connects at once, so an unreachable server shows at construction and not at the first query.
PgDatabaseServer::PgDatabaseServer(std::string conninfo) : conninfo_(std::move(conninfo)) {
    connection();
}

// A connection lost inside a transaction is kept on purpose: on a new one the remaining statements
// would run outside that transaction. They fail instead, until COMMIT or ROLLBACK clears the flag
// and the next call reconnects.
PgConnection& PgDatabaseServer::connection() {
    if (connection_ && (connection_->healthy() || in_transaction_)) return *connection_;
    connection_ = std::make_unique<PgConnection>(conninfo_);
    // Has to be repeated for each new connection. backend_time relies on the UTC setting, as it
    // writes +00:00 without reading the zone.
    connection_->execute("SET search_path = quillmoth_backend, public; SET TIME ZONE 'UTC'");
    return *connection_;
}

void PgDatabaseServer::execute(const std::string& sql) {
    const std::string word = statement_word(sql);
    try {
        connection().execute(sql);
    } catch (const PgError& error) {
        // Cleared even though the statement failed; otherwise a broken connection would count as
        // in use by a transaction and would not be replaced.
        if (word == "COMMIT" || word == "ROLLBACK") in_transaction_ = false;
        throw DatabaseError(error.what());
    }
    if (word == "BEGIN") in_transaction_ = true;
    if (word == "COMMIT" || word == "ROLLBACK") in_transaction_ = false;
}

Rows PgDatabaseServer::query(const std::string& sql, const Params& params) {
    const Numbered statement = numbered(sql, params);
    std::vector<PgRow> answer;
    try {
        answer = connection().query(statement.sql, statement.params);
    } catch (const PgError& error) {
        throw DatabaseError(error.what());
    }
    Rows rows;
    rows.reserve(answer.size());
    for (const PgRow& row : answer) {
        nlohmann::json object = nlohmann::json::object();
        for (std::size_t c = 0; c < row.names.size(); ++c) {
            // NULL becomes JSON null. Of two columns with the same name the later one stays.
            object[row.names[c]] =
                row.values[c] ? answered(row.types[c], *row.values[c]) : nlohmann::json();
        }
        rows.push_back(std::move(object));
    }
    return rows;
}

// Gives 0 when no migration is recorded, because max over no rows is NULL.
int PgDatabaseServer::schema_version() {
    const Rows rows =
        query("SELECT coalesce(max(version), 0) AS v FROM quillmoth_private.schema_migrations", {});
    return static_cast<int>(rows.at(0)["v"].get<std::int64_t>());
}

}  // namespace quillmoth::backend::postgres
