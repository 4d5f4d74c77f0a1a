/*
 * Builds and runs the SQL that selects, inserts, updates and deletes rows of a schema table. The
 * helpers name the table r and add their values to a shared PgStatement, so the order in which
 * they are called decides the placeholder numbers. Rows come back as one JSON text each, which
 * parsed_row reads. Database errors that are the client's fault become a StoreError through
 * client_fault, and others go on as PgError. No function here begins or ends a transaction; that
 * is left to whoever supplies the connection.
 */
#include "quillmoth/backend/postgres/pg_table_statements.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace quillmoth::backend::postgres {
namespace {

// One statement: its SQL text (identifiers from the schema only) and its $n parameters.
class PgStatement {
  public:
    std::string sql;
    std::vector<PgParam> params;

    // Stores the text and returns the placeholder for it: the first call on an empty statement
    // gives $1, the next $2. The result must go into the same statement's SQL, or the numbers no
    // longer fit the parameters.
    std::string value(std::string text) {
        params.emplace_back(std::move(text));
        return "$" + std::to_string(params.size());
    }
};

// Quoting keeps upper case and lets reserved words serve as names. Quotes inside the name are not
// doubled, so the name must be one from the schema that holds none.
std::string identifier(std::string_view name) {
    std::string quoted_name;
    quoted_name.reserve(name.size() + 2);
    quoted_name += '"';
    quoted_name += name;
    quoted_name += '"';
    return quoted_name;
}

// The r must match the alias given in table_sql and in the INSERT and UPDATE texts.
std::string column_sql(const Column& column) {
    return "r." + identifier(column.name);
}

// Times are answered in the backend's one text form whatever the session's time zone.
std::string answered_sql(const Column& column) {
    if (column.type == ColumnType::Timestamp) {
        // AT TIME ZONE 'UTC' shifts a timestamptz to UTC wall time, which is why the fixed +00:00
        // suffix is right: 14:00 at +02 is answered as 12:00:00.000000+00:00.
        return "to_char(" + column_sql(column) +
               " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"+00:00\"')";
    }
    return column_sql(column);
}

// For columns id and title this gives jsonb_build_object('id', r."id", 'title', r."title")::text.
// Each column takes two arguments, and a standard PostgreSQL build allows 100 per call, so a table
// of more than 50 columns would not fit.
std::string row_sql(const Table& table) {
    std::string sql = "jsonb_build_object(";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        sql += (i ? ", '" : "'") + column.name + "', " + answered_sql(column);
    }
    return sql + ")::text";
}

std::string comparison(const Filter& filter) {
    switch (filter.op) {
        case FilterOp::Neq:
            return " <> ";
        case FilterOp::Gt:
            return " > ";
        case FilterOp::Gte:
            return " >= ";
        case FilterOp::Lt:
            return " < ";
        case FilterOp::Lte:
            return " <= ";
        // Only Eq gets here from filter_sql, which handles Like, Ilike, Is and In in branches of
        // their own.
        default:
            return " = ";
    }
}

// Operands are checked as on SQLite (PostgreSQL alone would also take words such as "yesterday"
// as times) and go as text parameters in the column's type.
std::string operand(const Column& column, const std::string& text) {
    const nlohmann::json value = filter_operand(column, text);
    // A string goes without its JSON quotes; other values go as their JSON text, so the number 42
    // is sent as 42 and a boolean as true or false.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Ids and the columns that reference them are uuids here and text on SQLite, where text that is
// no uuid simply matches no id. Such text is not sent as a uuid, so both answer alike.
bool holds_uuid(const Table& table, const Column& column) {
    return column.name == "id" ||
           std::any_of(table.references.begin(), table.references.end(),
                       [&](const ForeignKey& key) { return key.column == column.name; });
}

// Accepts only the form with dashes at positions 8, 13, 18 and 23 and hex digits of either case
// elsewhere. PostgreSQL also reads other spellings, such as one without dashes, but those count as
// plain text here.
bool uuid_text(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

// A comparison with text that cannot be a uuid, answered as SQLite answers it.
std::string non_uuid_comparison(const Filter& filter, const std::string& lhs,
                                const std::string& text, PgStatement& statement) {
    switch (filter.op) {
        case FilterOp::Eq:
            return "false";
        case FilterOp::Neq:
            // Every stored uuid differs from such text, but a NULL column must still not match,
            // just as NULL <> 'x' is not true.
            return lhs + " IS NOT NULL";
        default:
            // The column is cast to text because the operand sent as a uuid would raise an error
            // instead of being ordered.
            return lhs + "::text" + comparison(filter) + statement.value(text);
    }
}

// Turns one filter into a condition on r and adds its operands to the statement. The caller must
// place the returned text in that same statement.
std::string filter_sql(const Table& table, const Filter& filter, PgStatement& statement) {
    const Column& column = checked_column(table, filter.column);
    const std::string lhs = column_sql(column);
    const bool uuid = holds_uuid(table, column);
    std::string sql;
    switch (filter.op) {
        case FilterOp::Like:
        case FilterOp::Ilike: {
            // "*" is the client's wildcard; `like` ignores case as it does on SQLite.
            std::string pattern = filter.values.at(0);
            // The pattern ab* becomes ab%. The cast to text below lets columns that are not text
            // be matched too.
            for (char& c : pattern) {
                if (c == '*') c = '%';
            }
            sql = lhs + "::text ILIKE " + statement.value(pattern);
            break;
        }
        case FilterOp::Is:
            sql = lhs + (filter.values.at(0) == "null"   ? " IS NULL"
                         : filter.values.at(0) == "true" ? " IS TRUE"
                                                         : " IS FALSE");
            break;
        case FilterOp::In: {
            std::string listed;
            for (const std::string& value : filter.values) {
                const std::string text = operand(column, value);
                // A skipped value takes no placeholder, so the numbers stay without gaps: of the
                // values x and one real uuid, only the uuid is sent, as the next free number.
                if (uuid && !uuid_text(text)) continue;
                listed += (listed.empty() ? "" : ", ") + statement.value(text);
            }
            // IN () is not valid SQL, so a list with nothing left becomes a condition that matches
            // no row.
            sql = listed.empty() ? "false" : lhs + " IN (" + listed + ")";
            break;
        }
        default: {
            const std::string text = operand(column, filter.values.at(0));
            sql = uuid && !uuid_text(text) ? non_uuid_comparison(filter, lhs, text, statement)
                                           : lhs + comparison(filter) + statement.value(text);
            break;
        }
    }
    // The parentheses make NOT cover the whole condition. Where a comparison gives NULL, NOT
    // leaves it NULL, so that row is not matched either way.
    return filter.negated ? "NOT (" + sql + ")" : sql;
}

std::string conditions_sql(const Table& table, const std::vector<Filter>& filters,
                           PgStatement& statement) {
    // Starting with true lets each filter be added with AND, and makes an empty filter list match
    // every row the role can reach. One filter on id gives true AND r."id" = $1.
    std::string sql = "true";
    for (const Filter& filter : filters) sql += " AND " + filter_sql(table, filter, statement);
    return sql;
}

std::string table_sql(const Table& table) {
    return "public." + identifier(table.name) + " AS r";
}

std::string where_sql(const Table& table, const std::vector<Filter>& filters,
                      PgStatement& statement) {
    return " FROM " + table_sql(table) + " WHERE " + conditions_sql(table, filters, statement);
}

std::string order_sql(const Table& table, const std::vector<OrderTerm>& order) {
    std::string sql;
    for (const OrderTerm& term : order) {
        // Without an explicit choice, nulls come first when descending and last when ascending,
        // which is also PostgreSQL's own default.
        const bool nulls_first = term.nulls_first.value_or(term.descending);
        sql +=
            (sql.empty() ? " ORDER BY " : ", ") + column_sql(checked_column(table, term.column)) +
            (term.descending ? " DESC" : " ASC") + (nulls_first ? " NULLS FIRST" : " NULLS LAST");
    }
    return sql;
}

// A statement's failure in the REST interface's form when it is the client's fault: text the
// database could not read as its column's type, a rule or grant that refused the caller, or a
// constraint the rows broke.
StoreError client_fault(const PgError& error, Status refused) {
    const std::string& state = error.sqlstate();
    // Class 22 covers data errors such as unreadable input, 23502 a missing NOT NULL value and
    // 23514 a failed CHECK.
    if (state.starts_with("22") || state == "23502" || state == "23514")
        return {Status::bad_request, state, error.what()};
    // 42501 is a missing privilege or a row refused by a row security policy; the caller of this
    // function chooses the status for it.
    if (state == "42501") return {refused, state, error.what()};
    // 23505 is a duplicate in a unique column and 23503 a broken foreign key.
    if (state == "23505" || state == "23503") return {Status::conflict, state, error.what()};
    // Other errors leave from here as PgError, so a caller's "throw client_fault(...)" never gets
    // a StoreError to throw for them.
    throw error;
}

// Body values go as text parameters in the form PostgreSQL reads for the column's type.
PgParam parameter(const nlohmann::json& stored) {
    // A JSON null becomes an SQL NULL, while an empty string stays an empty string.
    if (stored.is_null()) return std::nullopt;
    return stored.is_string() ? stored.get<std::string>() : stored.dump();
}

nlohmann::json parsed_row(const std::optional<std::string>& text) {
    return nlohmann::json::parse(text.value_or("null"));
}

Status refusal_status(const RequestCaller& caller) {
    // As on SQLite: a caller who has not signed in is told to, a signed-in one is refused.
    return caller.role == RequestCaller::Role::Anon ? Status::unauthorized : Status::forbidden;
}

// Returns an empty text for an empty patch. Column names stand without the r alias, as PostgreSQL
// does not accept one on the left side of SET.
std::string assignments_sql(const Table& table, const nlohmann::json& patch,
                            PgStatement& statement) {
    std::string sql;
    for (const auto& [key, value] : patch.items()) {
        const Column& column = checked_column(table, key);
        const PgParam stored = parameter(body_value(table, column, value));
        statement.params.push_back(stored);
        sql += (sql.empty() ? "" : ", ") + identifier(column.name) + " = $" +
               std::to_string(statement.params.size());
    }
    return sql;
}

// Inserts one row and returns it as stored, with defaults filled in. Where row security is on,
// RETURNING makes PostgreSQL check the role's read policies on the new row as well.
nlohmann::json inserted_row(PgConnection& db, const Table& table, const nlohmann::json& body) {
    if (!body.is_object())
        throw StoreError(Status::bad_request, "PGRST102", "Empty or invalid json");
    PgStatement statement;
    std::string names;
    std::string values;
    for (const auto& [key, value] : body.items()) {
        const Column& column = checked_column(table, key);
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += identifier(column.name);
        // The value is added before its number is read from the size, so the first column gets $1.
        // Names and values grow in step, which keeps each value under its column.
        statement.params.push_back(parameter(body_value(table, column, value)));
        values += '$';
        values += std::to_string(statement.params.size());
    }
    const std::string columns =
        names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + values + ")";
    const auto rows = db.query("INSERT INTO public." + identifier(table.name) + " AS r" + columns +
                                   " RETURNING " + row_sql(table),
                               statement.params);
    return parsed_row(rows.at(0).values.at(0));
}

}  // namespace

SelectResult select_table_rows(PgConnection& db, const Table& table, const RestQuery& query,
                               bool count_total) {
    // The selected names are only checked; the statement still reads all columns of the table.
    for (const std::string& name : query.select) checked_column(table, name);
    PgStatement statement;
    const std::string where = where_sql(table, query.filters, statement);
    // The copy is taken before LIMIT and OFFSET add their parameters, since PostgreSQL refuses
    // parameters that a statement does not use. With one filter, a limit and an offset, the page
    // query has $1 to $3 and the count only $1.
    PgStatement counted = statement;
    std::string sql = "SELECT " + row_sql(table) + where + order_sql(table, query.order);
    if (query.limit) sql += " LIMIT " + statement.value(std::to_string(*query.limit));
    if (query.offset) sql += " OFFSET " + statement.value(std::to_string(*query.offset));
    try {
        SelectResult result;
        for (const PgRow& row : db.query(sql, statement.params))
            result.rows.push_back(parsed_row(row.values.at(0)));
        if (count_total) {
            const auto total = db.query("SELECT count(*)" + where, counted.params);
            result.total = std::stoll(total.at(0).values.at(0).value_or("0"));
        }
        return result;
    } catch (const PgError& error) {
        throw client_fault(error, Status::forbidden);
    }
}

std::vector<nlohmann::json> insert_table_rows(PgConnection& db, const Table& table,
                                              const RequestCaller& caller,
                                              const std::vector<nlohmann::json>& rows) {
    std::vector<nlohmann::json> inserted;
    try {
        // One statement per row keeps the results in the order of the input. The first row that
        // fails ends the loop with an exception, so no partial list is returned.
        for (const nlohmann::json& body : rows) inserted.push_back(inserted_row(db, table, body));
    } catch (const PgError& error) {
        // As on SQLite: a caller who has not signed in is told to, a signed-in one is refused.
        throw client_fault(error, refusal_status(caller));
    }
    return inserted;
}

std::vector<RowChange> update_table_rows(PgConnection& db, const Table& table,
                                         const RequestCaller& caller,
                                         const std::vector<Filter>& filters,
                                         const nlohmann::json& patch) {
    if (!patch.is_object())
        throw StoreError(Status::bad_request, "PGRST102", "Empty or invalid json");
    PgStatement statement;
    // The assignments must be built before the conditions below, because they share one parameter
    // list: a patch of one column and one filter use $1 and $2 in that order.
    const std::string assignments = assignments_sql(table, patch, statement);
    // With nothing to set, UPDATE would be invalid SQL, so an empty patch reports no changes
    // without asking the database.
    if (assignments.empty()) return {};
    // The old rows come from the statement's own snapshot, so each change pairs its two rows.
    const std::string sql =
        "UPDATE public." + identifier(table.name) + " AS r SET " + assignments +
        " FROM (SELECT r.id AS old_id, " + row_sql(table) + " AS old_row FROM " + table_sql(table) +
        " WHERE " + conditions_sql(table, filters, statement) +
        ") AS o WHERE r.id = o.old_id RETURNING " + row_sql(table) + ", o.old_row";
    std::vector<RowChange> changes;
    try {
        for (const PgRow& row : db.query(sql, statement.params)) {
            // The RETURNING list puts the new row first and the old one second, the order of
            // RowChange's record and old_record.
            changes.push_back(
                {table.name, "UPDATE", parsed_row(row.values.at(0)), parsed_row(row.values.at(1))});
        }
    } catch (const PgError& error) {
        throw client_fault(error, refusal_status(caller));
    }
    return changes;
}

// Each deleted row is reported as old_record with a null record, which is how run_before_commit
// knows to take the old row.
std::vector<RowChange> delete_table_rows(PgConnection& db, const Table& table,
                                         const RequestCaller& caller,
                                         const std::vector<Filter>& filters) {
    PgStatement statement;
    const std::string sql = "DELETE FROM " + table_sql(table) + " WHERE " +
                            conditions_sql(table, filters, statement) + " RETURNING " +
                            row_sql(table);
    std::vector<RowChange> changes;
    try {
        for (const PgRow& row : db.query(sql, statement.params))
            changes.push_back({table.name, "DELETE", nullptr, parsed_row(row.values.at(0))});
    } catch (const PgError& error) {
        throw client_fault(error, refusal_status(caller));
    }
    return changes;
}

}  // namespace quillmoth::backend::postgres
