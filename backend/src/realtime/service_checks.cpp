/*
 * Decides who a realtime connection belongs to and which changes it may see, by handing out
 * closures over the service and the database. The token closure turns a token into an Identity or
 * a refusal, by way of identify_bearer. The read closure takes a user id and a changed row and
 * asks the database whether the table's read rule holds for them. Both closures capture by
 * reference, so the Service and the Database must outlive them.
 */
#include "quillmoth/backend/realtime/service_checks.hpp"

#include "quillmoth/backend/access_rules.hpp"
#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend::realtime {
namespace {

// The name is wrapped but not escaped, so it must not contain a double quote itself.
std::string quoted(const std::string& name) {
    std::string text(1, '"');
    text.append(name).push_back('"');
    return text;
}

}  // namespace

TokenCheck service_token_check(const Service& service) {
    return [&service](std::string_view token) -> std::variant<Identity, TokenRefused> {
        if (token.empty() || crypto::equal_constant_time(token, service.settings.publishable_key)) {
            return Identity{};
        }
        // identify_bearer reads an HTTP request, so the token is put into the header of one built
        // just for this call.
        HttpRequest request;
        std::string bearer("Bearer ");
        bearer.append(token);
        request.set(boost::beast::http::field::authorization, bearer);
        const auto caller = identify_bearer(request, service);
        if (const auto* refused = std::get_if<CallerRefused>(&caller)) {
            return TokenRefused{refused->code == "jwt_expired" ? "Token has expired"
                                                               : refused->message};
        }
        const Caller& user = std::get<Caller>(caller);
        const auto exp = user.claims.value("exp", nlohmann::json());
        // An exp claim that is absent or not a number becomes 0.
        return Identity{user.user_id, exp.is_number() ? exp.get<std::int64_t>() : 0,
                        user.session_id};
    };
}

ReadCheck service_read_check(Database& database) {
    return [&database](const std::string& user_id, const std::string& table_name,
                       const nlohmann::json& row) {
        const Table* table = find_rest_table(table_name);
        if (table == nullptr || !row.is_object()) return false;
        // The row's values stand in for the table row `r`, so the rule sees the change itself.
        std::string columns;
        Params params;
        for (std::size_t i = 0; i < table->columns.size(); ++i) {
            const std::string& name = table->columns[i].name;
            std::string param(1, 'c');
            param.append(std::to_string(i));
            if (i > 0) columns.append(", ");
            // Row values are bound as parameters, and only schema names enter the SQL text:
            // columns id and title give `:c0 AS "id", :c1 AS "title"`.
            columns.append(":").append(param).append(" AS ").append(quoted(name));
            const auto value = row.find(name);
            nlohmann::json bound = value == row.end() ? nlohmann::json() : *value;
            if (bound.is_object() || bound.is_array()) bound = bound.dump();
            params.emplace_back(param, std::move(bound));
        }
        // An anonymous user binds as null, and an SQL `=` against null is never true, whereas an
        // empty string could equal an empty column.
        params.emplace_back("uid", user_id.empty() ? nlohmann::json() : nlohmann::json(user_id));
        std::string sql("SELECT 1 AS ok FROM (SELECT ");
        sql.append(columns).append(") AS r WHERE (").append(rules_for(table_name).read).append(")");
        const Rows ok = database.query(sql, params);
        return !ok.empty();
    };
}

bool takes_part_in_live_session(Database& database, const std::string& session_id,
                                const std::string& user_id) {
    // Both conditions must hold: a participant row no longer counts once the status of its session
    // is something other than 'active'.
    return !database
                .query(
                    "SELECT 1 AS ok FROM sketch_live_participants p JOIN sketch_live_sessions s "
                    "ON s.id = p.session_id WHERE p.session_id = :s AND p.user_id = :u AND "
                    "s.status = 'active'",
                    {{"s", session_id}, {"u", user_id}})
                .empty();
}

ChangeEvent change_event(const RowChange& change) {
    return {change.table, change.type, change.record, change.old_record, now_iso()};
}

}  // namespace quillmoth::backend::realtime
