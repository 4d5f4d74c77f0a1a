/*
 * Describes the tables of the REST interface as data and turns them into SQLite DDL. make_tables
 * lists columns, unique groups and foreign keys; create_table_sql renders one entry;
 * make_migrations appends the rendered tables to the hand-written account tables of its second
 * entry. Because of that, editing a table description also changes the text of that migration.
 * Both lists are built on first use and kept in function-local statics, so pointers handed out by
 * find_rest_table and Table::column stay valid while the program runs.
 */
#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend {
namespace {

using T = ColumnType;

// The name matters: create_table_sql makes the column called "id" the primary key, and foreign
// keys refer to it. An insert that leaves it out gets a random UUID.
Column id() {
    return {"id", T::Text, true, Fill::Uuid};
}
// Fill::Caller puts the caller's user id in when an insert omits the column. For a caller that is
// not a user the fill is null, and since the column is required the insert is then refused.
Column owner(std::string name = "user_id") {
    return {std::move(name), T::Text, true, Fill::Caller};
}
Column text(std::string name) {
    return {std::move(name), T::Text, false, Fill::Null};
}
// Required together with Fill::Null means there is no default: an insert that omits the column
// fails the not-null check instead of storing an empty value.
Column required_text(std::string name) {
    return {std::move(name), T::Text, true, Fill::Null};
}
// Starts at 0 when the insert does not name it, so it can be NOT NULL without burdening the
// client.
Column counter(std::string name) {
    return {std::move(name), T::Integer, true, Fill::Zero};
}
Column json(std::string name) {
    return {std::move(name), T::Json, false, Fill::Null};
}
Column created() {
    return {"created_at", T::Timestamp, true, Fill::Now};
}
// Fill::Now applies to inserts. The SQLite update path in update_rows changes this column just
// when the patch names it.
Column updated() {
    return {"updated_at", T::Timestamp, true, Fill::Now};
}
Column time(std::string name) {
    return {std::move(name), T::Timestamp, false, Fill::Null};
}

// Each entry reads: name, columns, unique groups, foreign keys. Parents stand before the tables
// that refer to them, and auth_users comes from the hand-written part of the migration.
std::vector<Table> make_tables() {
    std::vector<Table> tables;
    // The id is also a foreign key, so a row shares its key with an auth_users row and goes away
    // with it. An insert has to give that id, because a generated UUID would match no account.
    tables.push_back(
        {"users",
         {id(), text("display_name"), text("avatar_url"), text("avatar_key"), created(), updated()},
         {},
         {{"id", "auth_users"}}});
    // Title, width and height have no default and must come with the insert; the canvas and
    // thumbnail columns may stay null.
    tables.push_back({"sketches",
                      {id(),
                       owner(),
                       {"title", T::Text, true, Fill::Null},
                       {"width", T::Integer, true, Fill::Null},
                       {"height", T::Integer, true, Fill::Null},
                       text("canvas_data"),
                       text("canvas_url"),
                       text("canvas_ut_key"),
                       text("thumbnail"),
                       counter("size_bytes"),
                       created(),
                       updated()},
                      {},
                      {{"user_id", "auth_users"}}});
    // Two separate groups, not one pair: a token is unique by itself, and so is a sketch_id, which
    // leaves a sketch at most one link row. Written as a pair, the same sketch could have many.
    tables.push_back({"sketch_public_links",
                      {id(),
                       {"sketch_id", T::Text, true, Fill::Null},
                       owner(),
                       required_text("token"),
                       {"enabled", T::Boolean, true, Fill::False},
                       counter("view_count"),
                       created(),
                       updated()},
                      {{"token"}, {"sketch_id"}},
                      {{"sketch_id", "sketches"}, {"user_id", "auth_users"}}});
    // Unlike the public links, sketch_id is not unique here, so one sketch can have several
    // sessions over time. The status starts as "active".
    tables.push_back({"sketch_live_sessions",
                      {id(),
                       required_text("sketch_id"),
                       owner("host_user_id"),
                       required_text("token"),
                       {"status", T::Text, true, Fill::Active},
                       time("last_active_at"),
                       time("ended_at"),
                       created(),
                       updated()},
                      {{"token"}},
                      {{"sketch_id", "sketches"}, {"host_user_id", "auth_users"}}});
    // The unique pair lets a user appear once per session and still join others; a second row for
    // the same pair is a conflict.
    tables.push_back({"sketch_live_participants",
                      {id(), required_text("session_id"), owner(), created()},
                      {{"session_id", "user_id"}},
                      {{"session_id", "sketch_live_sessions"}, {"user_id", "auth_users"}}});
    // No unique group, so the same recipient can be invited to a session again. All three foreign
    // keys cascade, so the invite goes when the session, the sender or the recipient goes.
    tables.push_back({"sketch_live_invites",
                      {id(),
                       required_text("session_id"),
                       owner("sender_id"),
                       required_text("recipient_id"),
                       {"status", T::Text, true, Fill::Pending},
                       created(),
                       updated()},
                      {},
                      {{"session_id", "sketch_live_sessions"},
                       {"sender_id", "auth_users"},
                       {"recipient_id", "auth_users"}}});
    tables.push_back(
        {"sketch_shares",
         {id(),
          required_text("sketch_id"),
          owner("sender_id"),
          required_text("recipient_id"),
          {"status", T::Text, true, Fill::Pending},
          created(),
          updated()},
         {},
         {{"sketch_id", "sketches"}, {"sender_id", "auth_users"}, {"recipient_id", "auth_users"}}});
    // The two community brush ids are plain text without foreign keys, so deleting a community
    // brush leaves these rows in place.
    tables.push_back(
        {"user_brushes",
         {id(), owner(), required_text("name"), text("description"), json("settings"),
          text("preview_data_url"), text("image_texture_data_url"), text("community_brush_id"),
          text("source_community_brush_id"), text("author_display_name"), created(), updated()},
         {},
         {{"user_id", "auth_users"}}});
    tables.push_back({"community_brushes",
                      {id(), owner(), text("local_brush_id"), required_text("name"),
                       text("description"), json("settings"), text("preview_data_url"),
                       text("author_display_name"), text("author_avatar_url"),
                       counter("hearts_count"), counter("downloads_count"), created(), updated()},
                      {},
                      {{"user_id", "auth_users"}}});
    // One row per user and brush. A repeated insert ends in a unique violation, so a count of
    // these rows is a count of distinct users.
    tables.push_back({"community_brush_hearts",
                      {id(), required_text("brush_id"), owner(), created()},
                      {{"brush_id", "user_id"}},
                      {{"brush_id", "community_brushes"}, {"user_id", "auth_users"}}});
    tables.push_back({"community_brush_downloads",
                      {id(), required_text("brush_id"), owner(), created()},
                      {{"brush_id", "user_id"}},
                      {{"brush_id", "community_brushes"}, {"user_id", "auth_users"}}});
    tables.push_back(
        {"user_fonts",
         {id(), owner(), required_text("name"), text("description"), text("font_style"),
          text("file_url"), text("file_key"), text("file_name"), text("community_font_id"),
          text("source_community_font_id"), text("author_display_name"), created(), updated()},
         {},
         {{"user_id", "auth_users"}}});
    tables.push_back({"community_fonts",
                      {id(), owner(), text("local_font_id"), required_text("name"),
                       text("description"), text("font_style"), text("file_url"), text("file_key"),
                       text("file_name"), text("author_display_name"), text("author_avatar_url"),
                       counter("hearts_count"), counter("downloads_count"), created(), updated()},
                      {},
                      {{"user_id", "auth_users"}}});
    // Same shape as the brush hearts: the pair of font and user is unique, and the row goes with
    // either of them.
    tables.push_back({"community_font_hearts",
                      {id(), required_text("font_id"), owner(), created()},
                      {{"font_id", "user_id"}},
                      {{"font_id", "community_fonts"}, {"user_id", "auth_users"}}});
    tables.push_back({"community_font_downloads",
                      {id(), required_text("font_id"), owner(), created()},
                      {{"font_id", "user_id"}},
                      {{"font_id", "community_fonts"}, {"user_id", "auth_users"}}});
    return tables;
}

// Boolean is kept as 0 or 1 in an INTEGER column; timestamps and JSON are kept as TEXT. typed_row
// in the table store turns booleans and JSON back for clients, so both sides must agree.
std::string sql_type(ColumnType type) {
    switch (type) {
        case T::Integer:
        case T::Boolean:
            return "INTEGER";
        default:
            return "TEXT";
    }
}

// Gives one CREATE TABLE followed by its CREATE INDEX statements in a single string. Names are
// quoted but not escaped, so they must not contain a double quote.
std::string create_table_sql(const Table& table) {
    std::string sql = "CREATE TABLE \"" + table.name + "\" (";
    for (const Column& column : table.columns) {
        sql += "\"" + column.name + "\" " + sql_type(column.type);
        if (column.name == "id") sql += " PRIMARY KEY";
        if (column.required) sql += " NOT NULL";
        sql += ", ";
    }
    // The referenced column is fixed to id. The cascade removes child rows inside SQLite, which is
    // why delete_rows collects them beforehand to report them.
    for (const ForeignKey& key : table.references) {
        sql += "FOREIGN KEY (\"" + key.column + "\") REFERENCES \"" + key.table +
               "\"(id) ON DELETE CASCADE, ";
    }
    // The constraint name is the table, the columns and "_key", for example
    // sketch_live_participants_session_id_user_id_key. constraint_error rebuilds the same name
    // from SQLite's message, so keep the two in step.
    for (const auto& columns : table.unique) {
        std::string name = table.name;
        std::string list;
        for (const auto& column : columns) {
            name += "_" + column;
            list += (list.empty() ? "\"" : ", \"") + column + "\"";
        }
        sql += "CONSTRAINT \"" + name + "_key\" UNIQUE (" + list + "), ";
    }
    // Each part above ends in a comma and a space; these two characters are cut off the last one.
    // This relies on the table having at least one column.
    sql.resize(sql.size() - 2);
    sql += ");";
    // SQLite does not index foreign key columns itself. Without these indexes, each cascade and
    // each lookup by parent would scan the whole child table.
    for (const ForeignKey& key : table.references) {
        sql += "CREATE INDEX \"" + table.name + "_" + key.column + "_idx\" ON \"" + table.name +
               "\"(\"" + key.column + "\");";
    }
    return sql;
}

// The entries build on each other in list order, and each one may hold many statements in one
// string.
std::vector<std::string> make_migrations() {
    std::vector<std::string> migrations;
    migrations.emplace_back(
        "CREATE TABLE service_info (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    // These tables are written by hand and are absent from rest_tables, so find_rest_table does
    // not find them. Sessions, flow states and owned files are deleted with their user, and
    // refresh tokens with their session; a support request stays and just loses its user_id.
    std::string v2 =
        "CREATE TABLE auth_users (id TEXT PRIMARY KEY NOT NULL, email TEXT NOT NULL UNIQUE, "
        "encrypted_password TEXT, email_confirmed_at TEXT, confirmation_token TEXT UNIQUE, "
        "confirmation_redirect TEXT, provider TEXT NOT NULL, user_metadata TEXT NOT NULL, "
        "app_metadata TEXT NOT NULL, last_sign_in_at TEXT, created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL);"
        "CREATE TABLE auth_sessions (id TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL "
        "REFERENCES auth_users(id) ON DELETE CASCADE, method TEXT NOT NULL, created_at TEXT NOT "
        "NULL);"
        "CREATE TABLE auth_refresh_tokens (token_hash TEXT PRIMARY KEY NOT NULL, session_id TEXT "
        "NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE, used INTEGER NOT NULL, "
        "created_at TEXT NOT NULL);"
        "CREATE INDEX auth_refresh_tokens_session_idx ON auth_refresh_tokens(session_id);"
        "CREATE TABLE auth_flow_states (code_hash TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT "
        "NULL REFERENCES auth_users(id) ON DELETE CASCADE, challenge TEXT NOT NULL, method TEXT "
        "NOT NULL, provider TEXT NOT NULL, created_at INTEGER NOT NULL);"
        "CREATE TABLE auth_mailbox (id INTEGER PRIMARY KEY, recipient TEXT NOT NULL, subject TEXT "
        "NOT NULL, link TEXT NOT NULL, created_at TEXT NOT NULL);"
        "CREATE TABLE stored_files (key TEXT PRIMARY KEY NOT NULL, owner_id TEXT REFERENCES "
        "auth_users(id) ON DELETE CASCADE, content_type TEXT NOT NULL, bytes BLOB NOT NULL, "
        "created_at TEXT NOT NULL);"
        "CREATE TABLE support_requests (id TEXT PRIMARY KEY NOT NULL, user_id TEXT REFERENCES "
        "auth_users(id) ON DELETE SET NULL, kind TEXT NOT NULL, fields TEXT NOT NULL, image_key "
        "TEXT, created_at TEXT NOT NULL);";
    // Appended after auth_users, which most of these tables reference directly. Calling
    // rest_tables here is fine during static initialization because make_tables does not call back
    // into the migrations.
    for (const Table& table : rest_tables()) v2 += create_table_sql(table);
    migrations.push_back(std::move(v2));
    return migrations;
}

}  // namespace

// The match is exact and case-sensitive. The result points into this table's own vector and is
// null when there is no such column.
const Column* Table::column(std::string_view column_name) const {
    for (const Column& c : columns) {
        if (c.name == column_name) return &c;
    }
    return nullptr;
}

const std::vector<Table>& rest_tables() {
    static const std::vector<Table> tables = make_tables();
    return tables;
}

// A null result means the name is not open to the REST interface, which includes the auth tables
// even though they exist in the database.
const Table* find_rest_table(std::string_view name) {
    for (const Table& table : rest_tables()) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

const std::vector<std::string>& schema_migrations() {
    static const std::vector<std::string> migrations = make_migrations();
    return migrations;
}

}  // namespace quillmoth::backend
