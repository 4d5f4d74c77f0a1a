/*
 * Selects, inserts, updates and deletes rows of the REST tables on behalf of a caller. Names in
 * the SQL come from the schema and values are bound as parameters; the caller's access rule is
 * added to the statement as an SQL condition on the alias r with :uid as the user. Writes run in
 * one transaction that also collects the row changes, and these are published after the commit.
 * Values take their stored form on the way in and typed_row restores JSON types on the way out.
 * When service.row_store is set, it does the database work instead and its changes are published
 * here.
 */
#include "quillmoth/backend/table_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "quillmoth/backend/access_rules.hpp"
#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/column_rules.hpp"
#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/row_store.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend {
using nlohmann::json;

// The gate between client text and SQL: names are put into a statement after passing here, since
// quoted does not escape them. 42703 is PostgreSQL's code for an unknown column.
const Column& checked_column(const Table& table, const std::string& name) {
    const Column* column = table.column(name);
    if (!column) {
        throw StoreError(Status::bad_request, "42703",
                         "column " + table.name + "." + name + " does not exist");
    }
    return *column;
}

namespace {

// Builds one statement: its SQL text (identifiers from the schema only) and its parameters.
class Statement {
  public:
    std::string sql;
    Params params;

    // Binds the value and returns its placeholder: the first is :p0, the next :p1. The names
    // cannot clash with "uid" and "rid", which are added separately.
    std::string value(json v) {
        const std::string name = "p" + std::to_string(params.size());
        params.emplace_back(name, std::move(v));
        return ":" + name;
    }
};

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

Status refusal_status(const Caller& caller);

// A column of the table that the caller may write.
const Column& writable_column(const Table& table, const Caller& caller, const std::string& name) {
    const Column& column = checked_column(table, name);
    // Tested after the column is known to exist, so a misspelt name is reported as missing and not
    // as forbidden.
    if (!caller.is_service() && written_by_service_only(table.name, name)) {
        throw StoreError(refusal_status(caller), "42501",
                         "permission denied for table " + table.name);
    }
    return column;
}

// Uses PostgreSQL's codes and wording, which clients of this interface match on: 22007 for times,
// 22P02 for the other types.
StoreError invalid_input(const Column& column, const std::string& text) {
    switch (column.type) {
        case ColumnType::Integer:
            return {Status::bad_request, "22P02",
                    "invalid input syntax for type integer: \"" + text + "\""};
        case ColumnType::Boolean:
            return {Status::bad_request, "22P02",
                    "invalid input syntax for type boolean: \"" + text + "\""};
        case ColumnType::Timestamp:
            return {Status::bad_request, "22007",
                    "invalid input syntax for type timestamp with time zone: \"" + text + "\""};
        default:
            return {Status::bad_request, "22P02", "invalid input syntax for type json"};
    }
}

// A filter operand (always text in the query string) as the column's stored value.
json operand(const Column& column, const std::string& text) {
    switch (column.type) {
        case ColumnType::Integer: {
            std::int64_t value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text has to be a number. "12" gives 12; "12px" stops early, an empty text
            // has no digits and a too large one is out of range, and all three are refused.
            if (ec != std::errc{} || end != text.data() + text.size())
                throw invalid_input(column, text);
            return value;
        }
        case ColumnType::Boolean:
            // Booleans are stored as 1 and 0, so the operand has to be a number too. The words are
            // accepted in lower case.
            if (text == "true" || text == "t" || text == "1") return 1;
            if (text == "false" || text == "f" || text == "0") return 0;
            throw invalid_input(column, text);
        case ColumnType::Timestamp: {
            // Times are stored as text and compared as text, so the operand needs the same
            // normalized form as the stored values.
            auto normalized = normalize_timestamp(text);
            if (!normalized) throw invalid_input(column, text);
            return *normalized;
        }
        default:
            return text;
    }
}

// A value of a request body in the column's stored form.
json converted_value(const Table& table, const Column& column, const json& value) {
    // An explicit null and a null from a column's fill both arrive here, so this is where a
    // missing required value is refused.
    if (value.is_null()) {
        if (column.required) {
            throw StoreError(Status::bad_request, "23502",
                             "null value in column \"" + column.name + "\" of relation \"" +
                                 table.name + "\" violates not-null constraint");
        }
        return nullptr;
    }
    switch (column.type) {
        case ColumnType::Integer:
            if (value.is_number_integer() || value.is_number_unsigned())
                return value.get<std::int64_t>();
            if (value.is_number_float()) {
                const double d = value.get<double>();
                // A float passes if it is whole: 3.0 becomes 3, while 3.5 is refused. The bound of
                // 9e15 lies just under 2^53, up to which a double holds each whole number exactly.
                if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e15)
                    return static_cast<std::int64_t>(d);
            }
            if (value.is_string()) return operand(column, value.get<std::string>());
            throw invalid_input(column, value.dump());
        case ColumnType::Boolean:
            // Also takes the false that Fill::False supplies and stores it as 0.
            if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
            if (value.is_string()) return operand(column, value.get<std::string>());
            throw invalid_input(column, value.dump());
        case ColumnType::Timestamp:
            if (value.is_string()) return operand(column, value.get<std::string>());
            throw invalid_input(column, value.dump());
        case ColumnType::Json:
            // Stored as serialized JSON, so a string value keeps its quotes and typed_row can
            // parse it again.
            return value.dump();
        case ColumnType::Text:
            // Other types are kept as their JSON text, so the number 5 becomes "5".
            return value.is_string() ? value : json(value.dump());
    }
    return nullptr;
}

// A value of a request body as the column's stored value, within the column's rules.
json stored_value(const Table& table, const Column& column, const json& value) {
    // Converted first, so that the column's rules look at the value as it will be stored.
    json stored = converted_value(table, column, value);
    check_column_value(table, column, stored);
    return stored;
}

// The reverse of converted_value for booleans and JSON. It walks the schema's columns, and raw
// must contain each of them, which the SELECT * queries provide; reading a missing key of a const
// object is undefined.
json typed_row(const Table& table, const json& raw) {
    json row = json::object();
    for (const Column& column : table.columns) {
        const json& value = raw[column.name];
        if (value.is_null()) {
            row[column.name] = nullptr;
        } else if (column.type == ColumnType::Boolean) {
            row[column.name] = value.get<std::int64_t>() != 0;
        } else if (column.type == ColumnType::Json) {
            // Stored text that does not parse is returned as null rather than failing the whole
            // request.
            row[column.name] = brush::readJson(value.get<std::string>()).value_or(json(nullptr));
        } else {
            row[column.name] = value;
        }
    }
    return row;
}

// The condition names columns as r."column", so the surrounding query must give the table the
// alias r. Operands are bound in the order in which they are used.
std::string filter_sql(const Table& table, const Filter& filter, Statement& statement) {
    const Column& column = checked_column(table, filter.column);
    const std::string lhs = "r." + quoted(column.name);
    std::string sql;
    const auto value = [&](std::size_t i) {
        return statement.value(operand(column, filter.values[i]));
    };
    switch (filter.op) {
        case FilterOp::Eq:
            sql = lhs + " = " + value(0);
            break;
        case FilterOp::Neq:
            // In SQL a comparison with NULL is not true, so rows where the column is null do not
            // match here either.
            sql = lhs + " <> " + value(0);
            break;
        case FilterOp::Gt:
            sql = lhs + " > " + value(0);
            break;
        case FilterOp::Gte:
            sql = lhs + " >= " + value(0);
            break;
        case FilterOp::Lt:
            sql = lhs + " < " + value(0);
            break;
        case FilterOp::Lte:
            sql = lhs + " <= " + value(0);
            break;
        case FilterOp::Like:
        case FilterOp::Ilike: {
            // "*" is the client's wildcard. SQLite's LIKE ignores ASCII case, so `like` does too.
            std::string pattern = filter.values[0];
            // "a*b" becomes "a%b". Characters that LIKE itself treats as wildcards, "%" and "_",
            // keep that meaning.
            for (char& c : pattern) {
                if (c == '*') c = '%';
            }
            // Bound as plain text without operand, since a pattern need not be a valid number or
            // time.
            sql = lhs + " LIKE " + statement.value(pattern);
            break;
        }
        case FilterOp::Is:
            // The operand is one of fixed words and never enters the SQL itself: "null" tests for
            // NULL, "true" for 1 and anything else for 0.
            sql = filter.values[0] == "null"
                      ? lhs + " IS NULL"
                      : lhs + " IS " + (filter.values[0] == "true" ? "1" : "0");
            break;
        case FilterOp::In: {
            // An empty list matches nothing. Negated, it becomes NOT (0) and matches each row.
            if (filter.values.empty()) {
                sql = "0";
                break;
            }
            sql = lhs + " IN (";
            for (std::size_t i = 0; i < filter.values.size(); ++i)
                sql += (i ? ", " : "") + value(i);
            sql += ")";
            break;
        }
    }
    // The parentheses make NOT cover the whole condition. NOT of an unknown result stays unknown,
    // so null values do not match a negated comparison.
    return filter.negated ? "NOT (" + sql + ")" : sql;
}

// The rule has its own parentheses so that an OR in it cannot swallow the filters: rule "a OR b"
// with filter c gives (a OR b) AND c. Filters can therefore narrow what the rule allows but not
// widen it.
std::string where_sql(const Table& table, const std::vector<Filter>& filters,
                      const std::string& rule, Statement& statement) {
    std::string sql = " WHERE (" + rule + ")";
    for (const Filter& filter : filters) sql += " AND " + filter_sql(table, filter, statement);
    return sql;
}

// "1" is true for each row, so the service is held back by its filters alone.
std::string rule_or_all(const Caller& caller, const std::string& rule) {
    return caller.is_service() ? "1" : rule;
}

// Callers who are not users get NULL, and a rule that compares a column with :uid then matches no
// row.
json uid_of(const Caller& caller) {
    return caller.is_user() ? json(caller.user_id) : json(nullptr);
}

// Someone signed in is told the action is forbidden; someone who is not is asked to sign in.
Status refusal_status(const Caller& caller) {
    return caller.is_user() ? Status::forbidden : Status::unauthorized;
}

StoreError rule_violation(const Table& table, const Caller& caller) {
    return {refusal_status(caller), "42501",
            "new row violates row-level security policy for table \"" + table.name + "\""};
}

// Turns SQLite's constraint failures into the REST interface's errors.
StoreError constraint_error(const Table& table, const DatabaseError& error) {
    // SQLite names the columns in its message, for example "UNIQUE constraint failed:
    // sketch_live_participants.session_id, sketch_live_participants.user_id". That yields the
    // columns "session_id, user_id" and the constraint name
    // sketch_live_participants_session_id_user_id_key.
    const std::string message = error.what();
    switch (error.code()) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: {
            std::string columns;
            std::string name = table.name;
            const std::size_t colon = message.find(": ");
            std::string_view rest = colon == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(message).substr(colon + 2);
            while (!rest.empty()) {
                const std::size_t comma = rest.find(", ");
                std::string_view item = rest.substr(0, comma);
                // Drops the table name before the dot. Without a dot find gives npos, and adding 1
                // wraps to 0, which keeps the whole item.
                item = item.substr(item.find('.') + 1);
                name += "_" + std::string(item);
                columns += (columns.empty() ? "" : ", ") + std::string(item);
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
            }
            // A clash on id alone is the primary key, which PostgreSQL names "users_pkey" for the
            // table users.
            if (columns == "id")
                name = table.name + "_pkey";
            else
                name += "_key";
            return {Status::conflict, "23505",
                    "duplicate key value violates unique constraint \"" + name + "\"",
                    "Key (" + columns + ") already exists."};
        }
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return {
                Status::conflict, "23503",
                "insert or update on table \"" + table.name + "\" violates foreign key constraint",
                "A referenced row is not present."};
        case SQLITE_CONSTRAINT_NOTNULL:
            return {Status::bad_request, "23502",
                    "null value violates not-null constraint on table \"" + table.name + "\""};
        default:
            // Failures that are not one of these constraints pass on unchanged as database errors.
            throw error;
    }
}

// Reading the row back gives what is really stored, including filled and recounted values. The
// result is null if the row is gone.
json read_row(Service& service, const Table& table, std::int64_t rowid) {
    const Rows rows = service.database.query(
        "SELECT * FROM " + quoted(table.name) + " WHERE rowid = :rid", {{"rid", rowid}});
    return rows.empty() ? json(nullptr) : typed_row(table, rows.front());
}

// Called after the UPDATE, so the rule sees the new values. The change is undone by the exception
// leaving the transaction, so callers must not catch it inside.
void check_rule(Service& service, const Table& table, const Caller& caller, std::int64_t rowid,
                const std::string& rule) {
    if (caller.is_service()) return;
    const Rows ok = service.database.query("SELECT 1 AS ok FROM " + quoted(table.name) +
                                               " AS r WHERE r.rowid = :rid AND (" + rule + ")",
                                           {{"rid", rowid}, {"uid", uid_of(caller)}});
    if (ok.empty()) throw rule_violation(table, caller);
}

// Cached counts are recounted from their rows whatever the request asked for.
void recount(Service& service, const Table& table, std::int64_t rowid) {
    // Sets the column to the number of rows in the source table that point at this row's id, so a
    // value sent by a client does not last. It has to run before the row is read back for the
    // answer.
    for (const CachedCount& count : rules_for(table.name).cached_counts) {
        service.database.query("UPDATE " + quoted(table.name) + " SET " + quoted(count.column) +
                                   " = (SELECT count(*) FROM " + quoted(count.source_table) +
                                   " c WHERE c." + quoted(count.source_column) + " = " +
                                   quoted(table.name) + ".id) WHERE rowid = :rid",
                               {{"rid", rowid}});
    }
}

// Runs the work in a transaction and gives back the rows it collected. Constraint failures become
// REST errors here, including those raised while committing.
template <typename Work>
std::vector<json> write(Service& service, const Table& table, Work&& work) {
    std::vector<json> rows;
    try {
        commit_changes(service, [&](std::vector<RowChange>& changes) { work(changes, rows); });
    } catch (const DatabaseError& error) {
        throw constraint_error(table, error);
    }
    return rows;
}

// The result is not yet in stored form: insert_rows passes it through stored_value, which turns
// false into 0 and refuses null in a required column.
json filled(const Column& column, const Caller& caller) {
    switch (column.fill) {
        case Fill::Uuid:
            return crypto::random_uuid();
        case Fill::Now:
            return now_iso();
        case Fill::Caller:
            return uid_of(caller);
        case Fill::Zero:
            return 0;
        case Fill::False:
            return false;
        case Fill::Active:
            return "active";
        case Fill::Pending:
            return "pending";
        case Fill::Null:
            break;
    }
    return nullptr;
}

// The user id is bound in each such query, whether or not the rule mentions it.
Params with_uid(Params params, const Caller& caller) {
    params.emplace_back("uid", uid_of(caller));
    return params;
}

// Walks down the foreign keys and adds each dependent row after its own dependents. For a sketch
// with a live session, the participants and invites come first, then the session. parent may be a
// table outside the REST list, such as auth_users.
void collect_removed(Service& service, std::string_view parent, const std::string& id,
                     std::vector<RowChange>& changes, int depth) {
    if (depth > 8) return;  // the reference graph is shallow; this only guards against cycles
    for (const Table& child : rest_tables()) {
        for (const ForeignKey& key : child.references) {
            if (key.table != parent) continue;
            const Rows rows = service.database.query(
                "SELECT * FROM " + quoted(child.name) + " WHERE " + quoted(key.column) + " = :id",
                {{"id", id}});
            for (const json& raw : rows) {
                const json row = typed_row(child, raw);
                collect_removed(service, child.name, row["id"].get<std::string>(), changes,
                                depth + 1);
                // A row can be reached by more than one path: an invite refers to auth_users as
                // sender and as recipient. It is reported once.
                if (std::none_of(changes.begin(), changes.end(), [&](const RowChange& c) {
                        return c.table == child.name && c.old_record["id"] == row["id"];
                    })) {
                    changes.push_back({child.name, "DELETE", nullptr, row});
                }
            }
        }
    }
}

// Rows a database server's write touched, once its changes are published.
std::vector<json> published_rows(Service& service, const std::vector<RowChange>& changes) {
    service.publish(changes);
    std::vector<json> rows;
    rows.reserve(changes.size());
    // A deletion has no new record, so the old one is returned for it.
    for (const RowChange& change : changes)
        rows.push_back(change.record.is_null() ? change.old_record : change.record);
    return rows;
}

}  // namespace

// Gives code outside this unit the same conversion as the filters here, so both compare alike.
json filter_operand(const Column& column, const std::string& text) {
    return operand(column, text);
}

json body_value(const Table& table, const Column& column, const json& value) {
    return stored_value(table, column, value);
}

// Must be called before the delete, because afterwards the cascade has removed the rows. The row
// itself is not in the result; delete_rows adds it.
std::vector<RowChange> rows_removed_with(Service& service, std::string_view table,
                                         const std::string& id) {
    std::vector<RowChange> changes;
    collect_removed(service, table, id, changes, 0);
    return changes;
}

// Publishing waits until the transaction has returned. If the work or the commit throws,
// subscribers hear nothing of changes that did not happen.
void commit_changes(Service& service, const ChangeWork& work) {
    std::vector<RowChange> changes;
    service.database.transaction([&] { work(changes); });
    service.publish(changes);
}

// Meant for the backend's own reads and writes: access rules and service-only columns do not hold
// it back.
Caller service_caller() {
    return Caller{Caller::Role::Service, {}, {}, {}};
}

Filter equals(std::string column, std::string value) {
    return Filter{std::move(column), FilterOp::Eq, false, {std::move(value)}};
}

SelectResult select_rows(Service& service, const Table& table, const Caller& caller,
                         const RestQuery& query, bool count_total) {
    if (service.row_store) return service.row_store->select(table, caller, query, count_total);
    // Unknown names are refused here, but the rows still carry all columns of the table.
    for (const std::string& name : query.select) checked_column(table, name);
    Statement statement;
    const std::string where =
        where_sql(table, query.filters, rule_or_all(caller, rules_for(table.name).read), statement);
    std::string sql = "SELECT * FROM " + quoted(table.name) + " AS r" + where;
    if (!query.order.empty()) {
        sql += " ORDER BY ";
        for (std::size_t i = 0; i < query.order.size(); ++i) {
            const OrderTerm& term = query.order[i];
            // Nulls come first when descending and last when ascending, as in PostgreSQL. SQLite's
            // own default is the opposite, so the order is written out each time.
            const bool nulls_first = term.nulls_first.value_or(term.descending);
            sql += (i ? ", r." : "r.") + quoted(checked_column(table, term.column).name) +
                   (term.descending ? " DESC" : " ASC") +
                   (nulls_first ? " NULLS FIRST" : " NULLS LAST");
        }
    }
    // SQLite accepts OFFSET just after a LIMIT, and -1 means no limit: an offset of 20 alone gives
    // LIMIT -1 OFFSET 20.
    if (query.limit || query.offset) {
        sql += " LIMIT " + statement.value(query.limit.value_or(-1)) + " OFFSET " +
               statement.value(query.offset.value_or(0));
    }
    SelectResult result;
    // Copied after the last call to statement.value, otherwise the limit and offset would be
    // missing from it.
    const Params params = with_uid(statement.params, caller);
    for (const json& raw : service.database.query(sql, params))
        result.rows.push_back(typed_row(table, raw));
    if (count_total) {
        // Same condition without limit and offset, so the total counts all rows the caller may see
        // and not just this page.
        const Rows total = service.database.query(
            "SELECT count(*) AS n FROM " + quoted(table.name) + " AS r" + where, params);
        result.total = total.front()["n"].get<std::int64_t>();
    }
    return result;
}

// All rows go into one transaction: if one is refused, none of them is kept. Rows come back in the
// order they were given.
std::vector<json> insert_rows(Service& service, const Table& table, const Caller& caller,
                              const std::vector<json>& rows, const BeforeCommit& before_commit) {
    if (service.row_store)
        return published_rows(service,
                              service.row_store->insert(table, caller, rows, before_commit));
    const TableRules& rules = rules_for(table.name);
    return write(service, table, [&](std::vector<RowChange>& changes, std::vector<json>& out) {
        for (const json& body : rows) {
            if (!body.is_object())
                throw StoreError(Status::bad_request, "PGRST102", "Empty or invalid json");
            // Looks at each key sent, because the loop below walks the schema and would silently
            // pass over an unknown one.
            for (const auto& [key, value] : body.items()) writable_column(table, caller, key);
            Statement statement;
            std::string names;
            std::string values;
            std::string as_row;
            for (const Column& column : table.columns) {
                json value;
                // A key sent with null counts as given and is not filled: "created_at": null is
                // refused, while leaving it out stores the current time.
                if (const auto given = body.find(column.name); given != body.end()) {
                    value = stored_value(table, column, *given);
                } else {
                    value = stored_value(table, column, filled(column, caller));
                }
                const std::string placeholder = statement.value(value);
                names += (names.empty() ? "" : ", ") + quoted(column.name);
                values += (values.empty() ? "" : ", ") + placeholder;
                // Builds a one-row table for the rule, such as :p0 AS "id", :p1 AS "user_id", so
                // that r."user_id" works before the row exists. The same placeholders serve the
                // INSERT.
                as_row += (as_row.empty() ? "" : ", ") + placeholder + " AS " + quoted(column.name);
            }
            // The rule is checked on the new row before it is written, so a refused row never
            // reaches a uniqueness check that would tell whether someone else's row exists.
            if (!caller.is_service()) {
                const Rows allowed =
                    service.database.query("SELECT 1 AS ok FROM (SELECT " + as_row +
                                               ") AS r WHERE (" + rules.insert_check + ")",
                                           with_uid(statement.params, caller));
                if (allowed.empty()) throw rule_violation(table, caller);
            }
            const Rows inserted =
                service.database.query("INSERT INTO " + quoted(table.name) + " (" + names +
                                           ") VALUES (" + values + ") RETURNING rowid",
                                       statement.params);
            const std::int64_t rowid = inserted.front()["rowid"].get<std::int64_t>();
            // Recount before reading back, so that both the answer and the published change show
            // the corrected counts.
            recount(service, table, rowid);
            json row = read_row(service, table, rowid);
            changes.push_back({table.name, "INSERT", row, nullptr});
            out.push_back(std::move(row));
        }
        // Runs inside the transaction with all new rows, so an exception from it cancels the
        // insert.
        if (before_commit) before_commit(out);
    });
}

std::vector<json> update_rows(Service& service, const Table& table, const Caller& caller,
                              const std::vector<Filter>& filters, const json& patch,
                              const BeforeCommit& before_commit) {
    if (service.row_store) {
        return published_rows(
            service, service.row_store->update(table, caller, filters, patch, before_commit));
    }
    if (!patch.is_object())
        throw StoreError(Status::bad_request, "PGRST102", "Empty or invalid json");
    const TableRules& rules = rules_for(table.name);
    // Stays true while each key of the patch is a cached count. An empty patch starts as false.
    bool counts_only = !patch.empty();
    Statement set;
    std::string assignments;
    for (const auto& [key, value] : patch.items()) {
        const Column& column = writable_column(table, caller, key);
        const bool cached = std::any_of(rules.cached_counts.begin(), rules.cached_counts.end(),
                                        [&](const CachedCount& c) { return c.column == key; });
        counts_only = counts_only && cached;
        assignments += (assignments.empty() ? "" : ", ") + quoted(column.name) + " = " +
                       set.value(stored_value(table, column, value));
    }
    // An empty patch changes nothing, so no rows are returned and nothing is published.
    if (assignments.empty()) return {};
    // A patch of cached counts alone is allowed on rows of others for any signed-in user, because
    // the sent number does not matter: a count set to 999 is written and then recounted. A caller
    // without a user id matches no row.
    const std::string using_rule = counts_only && !rules.cached_counts.empty()
                                       ? std::string(":uid IS NOT NULL")
                                       : rules.update_using;
    const std::string check_rule_text =
        counts_only && !rules.cached_counts.empty() ? std::string("1") : rules.update_check;
    return write(service, table, [&](std::vector<RowChange>& changes, std::vector<json>& out) {
        Statement match;
        const std::string where = where_sql(table, filters, rule_or_all(caller, using_rule), match);
        // The matching rows are collected before the first update, so changes made in the loop
        // cannot alter which rows are touched.
        const Rows matched = service.database.query(
            "SELECT r.rowid AS rid FROM " + quoted(table.name) + " AS r" + where,
            with_uid(match.params, caller));
        for (const json& m : matched) {
            const std::int64_t rowid = m["rid"].get<std::int64_t>();
            const json old_row = read_row(service, table, rowid);
            // The assignments and the filters were built as separate statements that both start at
            // :p0, so their parameters must not be mixed in one query.
            Params params = set.params;
            params.emplace_back("rid", rowid);
            service.database.query(
                "UPDATE " + quoted(table.name) + " SET " + assignments + " WHERE rowid = :rid",
                params);
            // A second test besides the one for finding the row: a caller may be allowed to change
            // a row and still not to leave it in this state, such as giving it to someone else.
            check_rule(service, table, caller, rowid, check_rule_text);
            recount(service, table, rowid);
            json row = read_row(service, table, rowid);
            changes.push_back({table.name, "UPDATE", row, old_row});
            out.push_back(std::move(row));
        }
        if (before_commit) before_commit(out);
    });
}

// Returns the rows that matched the filters; dependent rows that went with them are published but
// not returned.
std::vector<json> delete_rows(Service& service, const Table& table, const Caller& caller,
                              const std::vector<Filter>& filters,
                              const BeforeCommit& before_commit) {
    if (service.row_store)
        return published_rows(service,
                              service.row_store->remove(table, caller, filters, before_commit));
    const TableRules& rules = rules_for(table.name);
    return write(service, table, [&](std::vector<RowChange>& changes, std::vector<json>& out) {
        Statement match;
        const std::string where =
            where_sql(table, filters, rule_or_all(caller, rules.delete_using), match);
        const Rows matched = service.database.query(
            "SELECT r.rowid AS rid FROM " + quoted(table.name) + " AS r" + where,
            with_uid(match.params, caller));
        for (const json& m : matched) {
            const std::int64_t rowid = m["rid"].get<std::int64_t>();
            // Read before the delete, since the answer and the published change both need the old
            // values.
            json old_row = read_row(service, table, rowid);
            // Rows that reference this one go with it; subscribers hear of them too.
            for (RowChange& removed :
                 rows_removed_with(service, table.name, old_row["id"].get<std::string>())) {
                changes.push_back(std::move(removed));
            }
            // The foreign keys' ON DELETE CASCADE removes the dependent rows; the list collected
            // above just reports them.
            service.database.query("DELETE FROM " + quoted(table.name) + " WHERE rowid = :rid",
                                   {{"rid", rowid}});
            // Placed after its dependents, so subscribers hear of the children before the parent.
            changes.push_back({table.name, "DELETE", nullptr, old_row});
            out.push_back(std::move(old_row));
        }
        if (before_commit) before_commit(out);
    });
}

}  // namespace quillmoth::backend
