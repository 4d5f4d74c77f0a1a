// Table statements on PostgreSQL: the database's rules decide what each caller sees and writes,
// and filters, order, paging, defaults and row shapes follow the REST interface.
#include <gtest/gtest.h>

#include <regex>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/postgres/pg_table_statements.hpp"

namespace quillmoth::backend::postgres {
namespace {
using Role = RequestCaller::Role;
using nlohmann::json;

// Fixed ids let rows, claims and expected values be compared as plain strings; the insert fixture
// also uses kOwner as the id of a brush.
constexpr const char* kOwner = "00000000-0000-4000-8000-0000000000c1";
constexpr const char* kOther = "00000000-0000-4000-8000-0000000000c2";

// Builds a signed-in caller whose claims are a JSON text: the user id goes in as sub, beside the
// role name. The tests expect the database to tell the two users apart by this id.
RequestCaller user(const char* id) {
    return {Role::Authenticated, json{{"sub", id}, {"role", "authenticated"}}.dump()};
}

// The service carries empty claims, so whatever it may see beyond other callers comes from its
// role alone.
const RequestCaller kService{Role::Service, "{}"};

// The rows are written once for the whole suite and the tests here only read them. A test that
// wrote to this database would change the counts and titles the others expect.
class PostgresTableSelect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto admin = testing::migrated_database("qm_table_select");
        for (const char* id : {kOwner, kOther}) {
            // One parameter fills both columns: as uuid it is the id, as text it becomes the front
            // of the address, which keeps the two addresses distinct.
            admin->query(
                "INSERT INTO auth.users (id, email) VALUES ($1::uuid, $1::text || '@example.com')",
                {std::string(id)});
        }
        // The values are picked for the filter cases: widths differ so that ordering by them has
        // one result, titles mix upper and lower case, and one canvas_url is null.
        const struct {
            const char* title;
            const char* width;
            PgParam canvas_url;
        } sketches[] = {{"Alpha", "10", "https://example.com/a"},
                        {"beta", "20", "https://example.com/b"},
                        {"Gamma", "30", std::nullopt}};
        for (const auto& s : sketches) {
            // The time is given with microseconds and a Z so that the row test can check that all
            // six digits come back and how the offset is written.
            admin->query(
                "INSERT INTO sketches (user_id, title, width, height, canvas_url, created_at) "
                "VALUES ($1, $2, $3::int, 1, $4, '2026-01-02T03:04:05.123456Z')",
                {std::string(kOwner), std::string(s.title), std::string(s.width), s.canvas_url});
        }
        // A row that kOwner must not see. Its width of 5 sorts before the others, so if it leaked,
        // order=width.asc with limit=1 and offset=1 would give Alpha instead of beta.
        admin->query(
            "INSERT INTO sketches (user_id, title, width, height) VALUES ($1, 'Not "
            "yours', 5, 1)",
            {std::string(kOther)});
        admin->query(
            "INSERT INTO user_brushes (user_id, name, settings) VALUES ($1, 'Ink', "
            "'{\"size\": 3}')",
            {std::string(kOwner)});
    }

    // Runs a query string through the parser and then as the caller on the pool. std::get throws
    // if the parser answers with anything but a RestQuery, so malformed query strings cannot be
    // tested through this helper.
    SelectResult select(const RequestCaller& caller, const char* table, const char* query_string,
                        bool count_total = false) {
        const RestQuery query = std::get<RestQuery>(parse_rest_query(query_string));
        return pool_.run_as(caller, [&](PgConnection& db) {
            // The lookup result is dereferenced unchecked: pass only names of tables the REST
            // interface serves.
            return select_table_rows(db, *find_rest_table(table), query, count_total);
        });
    }

    // Keeps the rows in the order they were returned, so a test can check order as well as
    // content. A select list passed here has to include title, since at() throws on a missing key.
    std::vector<std::string> titles(const RequestCaller& caller, const char* query_string) {
        std::vector<std::string> found;
        for (const json& row : select(caller, "sketches", query_string).rows)
            found.push_back(row.at("title").get<std::string>());
        return found;
    }

    // With a single connection, callers of one test follow each other on it, so a role or claim
    // left behind by one request would show in the next.
    PgPool pool_{testing::database_url("qm_table_select"), 1};
};

// The query string is empty, so no filter hides a row and the counts come from the database's
// rules: the owner's 3 and the other user's 1 make the service's 4.
TEST_F(PostgresTableSelect, TheDatabaseDecidesWhichRowsEachCallerSees) {
    const struct {
        const char* what;
        RequestCaller caller;
        std::size_t rows;
    } cases[] = {
        {"the owner", user(kOwner), 3},
        {"another user", user(kOther), 1},
        {"no user", {Role::Anon, "{}"}, 0},
        {"the service", kService, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select(c.caller, "sketches", "").rows.size(), c.rows) << c.what;
}

TEST_F(PostgresTableSelect, FiltersOrderAndPagingPickTheRows) {
    using Titles = std::vector<std::string>;
    // Lists are compared in order, so a case expecting several titles also names an order. Like
    // ignores case here: *ET* finds beta. An empty in list matches nothing instead of failing, and
    // the null canvas_url of Gamma sorts last ascending and first descending.
    const struct {
        const char* query;
        Titles expected;
    } cases[] = {
        {"width=eq.20", {"beta"}},
        {"width=gt.10&order=width.asc", {"beta", "Gamma"}},
        {"width=not.eq.20&order=width.asc", {"Alpha", "Gamma"}},
        {"width=in.(10,30)&order=width.asc", {"Alpha", "Gamma"}},
        {"width=in.()", {}},
        {"title=like.*ET*", {"beta"}},
        {"title=ilike.alpha", {"Alpha"}},
        {"canvas_url=is.null", {"Gamma"}},
        {"order=width.desc&limit=2", {"Gamma", "beta"}},
        {"order=width.asc&limit=1&offset=1", {"beta"}},
        {"order=canvas_url.asc&select=title", {"Alpha", "beta", "Gamma"}},
        {"order=canvas_url.desc", {"Gamma", "beta", "Alpha"}},
        {"id=eq.00000000-0000-4000-8000-000000000000", {}},
        // Text that is no uuid matches no id, as on SQLite, rather than being refused.
        {"id=eq.missing", {}},
        {"id=in.(missing)", {}},
        {"id=neq.missing&order=width.asc", {"Alpha", "beta", "Gamma"}},
        {"user_id=not.eq.missing&order=width.asc", {"Alpha", "beta", "Gamma"}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(user(kOwner), c.query), c.expected) << c.query;
}

TEST_F(PostgresTableSelect, TheTotalCountsEveryMatchingRowPastTheLimit) {
    // The page holds one row while the total is 3, not 4: the other user's sketch is left out of
    // the count too.
    const SelectResult result = select(user(kOwner), "sketches", "limit=1", true);
    EXPECT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.total, 3);
    // Without a request for the total it stays empty, which differs from a count of zero.
    EXPECT_EQ(select(user(kOwner), "sketches", "limit=1").total, std::nullopt);
}

TEST_F(PostgresTableSelect, RowsComeCompleteAndTyped) {
    // Numbers come back as JSON numbers, an unset column as an explicit null rather than a missing
    // key, and the time written with Z comes back with +00:00.
    const json sketch = select(user(kOwner), "sketches", "width=eq.10").rows.at(0);
    EXPECT_EQ(sketch.at("width"), 10);
    EXPECT_EQ(sketch.at("created_at"), "2026-01-02T03:04:05.123456+00:00");
    EXPECT_EQ(sketch.at("user_id"), kOwner);
    EXPECT_TRUE(sketch.at("canvas_data").is_null());
    const json brush = select(user(kOwner), "user_brushes", "").rows.at(0);
    EXPECT_EQ(brush.at("settings"), json({{"size", 3}}));
    // The seed names no updated_at, so its value is unknown and only its form is checked: six
    // fractional digits and a UTC offset.
    EXPECT_TRUE(std::regex_match(brush.at("updated_at").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}\+00:00)")));
}

// The table definitions the REST interface serves name only columns the database has.
TEST_F(PostgresTableSelect, EveryTableCanBeReadWithItsColumns) {
    // PostgreSQL resolves column names before it reads rows, so a table without rows is checked as
    // well.
    for (const Table& table : rest_tables()) {
        EXPECT_NO_THROW(select(kService, table.name.c_str(), "limit=1")) << table.name;
    }
}

TEST_F(PostgresTableSelect, RefusalsComeInTheRestForm) {
    // The codes are PostgreSQL's own: 42703 for an unknown column, 22P02 for text that does not
    // parse as the column's type, 22007 for a malformed date or time. The unknown column is tried
    // as a filter, an order and a select item.
    const struct {
        const char* query;
        const char* code;
    } cases[] = {
        {"colour=eq.red", "42703"},           {"order=colour.asc", "42703"},
        {"select=colour", "42703"},           {"width=eq.wide", "22P02"},
        {"created_at=gt.yesterday", "22007"},
    };
    for (const auto& c : cases) {
        // Only StoreError is caught, so any other exception fails the test. ADD_FAILURE does not
        // stop the loop, and the remaining cases still run.
        try {
            select(user(kOwner), "sketches", c.query);
            ADD_FAILURE() << c.query << " was answered";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code, c.code) << c.query;
            EXPECT_EQ(error.status, Status::bad_request) << c.query;
        }
    }
    // This follows five refusals. PostgreSQL rejects further statements in a transaction that has
    // failed, so one left open on the connection would make this query fail.
    EXPECT_EQ(titles(user(kOwner), "width=eq.10"), std::vector<std::string>{"Alpha"})
        << "the connection serves the next request";
}

// Uses a database of its own, so its inserts cannot disturb the select tests. It is seeded once,
// and rows written by one test remain for the next.
class PostgresTableInsert : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto admin = testing::migrated_database("qm_table_insert");
        admin->query("INSERT INTO auth.users (id, email) VALUES ($1, 'insert@example.com')",
                     {std::string(kOwner)});
        // The user's id doubles as the brush id, which gives the refusal test a known id that is
        // already taken.
        admin->query("INSERT INTO user_brushes (id, user_id, name) VALUES ($1, $1, 'Kept')",
                     {std::string(kOwner)});
    }

    // The caller is needed twice: run_as sets whose rights apply in the database, and
    // insert_table_rows receives it as well. The result is the stored rows, including what the
    // database filled in.
    std::vector<json> insert(const RequestCaller& caller, const char* table,
                             const std::vector<json>& rows) {
        return pool_.run_as(caller, [&](PgConnection& db) {
            return insert_table_rows(db, *find_rest_table(table), caller, rows);
        });
    }

    // Counts as the service, which sees the rows of all users. UNION ALL matters: each row selects
    // the same 1, and a plain UNION would fold them into a single row.
    std::size_t stored_rows() {
        return pool_.run_as(kService, [](PgConnection& db) {
            return db.query("SELECT 1 FROM user_brushes UNION ALL SELECT 1 FROM sketches").size();
        });
    }

    PgPool pool_{testing::database_url("qm_table_insert"), 1};
};

TEST_F(PostgresTableInsert, TheDatabaseFillsWhatTheRowDoesNotName) {
    const json row =
        insert(user(kOwner), "user_brushes", {{{"name", "Pen"}, {"settings", {{"size", 2}}}}})
            .at(0);
    // The body named no owner, so the caller's own id must have been filled in.
    EXPECT_EQ(row.at("user_id"), kOwner);
    EXPECT_EQ(row.at("settings"), json({{"size", 2}}));
    // A uuid in text form has 32 hexadecimal digits and 4 hyphens, 36 characters.
    EXPECT_EQ(row.at("id").get<std::string>().size(), 36u);
    EXPECT_TRUE(row.at("description").is_null());
    EXPECT_TRUE(std::regex_match(row.at("created_at").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}\+00:00)")));
}

TEST_F(PostgresTableInsert, RefusedRowsLeaveNothingWritten) {
    // The same 42501 maps to two statuses: unauthorized for a caller without a user, forbidden for
    // a signed-in one. 23514 is a failed check constraint, 23505 a duplicate key. PGRST102 is no
    // database code; it stands for a body that is not an object.
    const struct {
        const char* what;
        RequestCaller caller;
        const char* table;
        json body;
        const char* code;
        Status status;
    } cases[] = {
        {"no user",
         {Role::Anon, "{}"},
         "user_brushes",
         {{"name", "x"}},
         "42501",
         Status::unauthorized},
        {"a row for another user",
         user(kOwner),
         "user_brushes",
         {{"name", "x"}, {"user_id", kOther}},
         "42501",
         Status::forbidden},
        {"an unknown column",
         user(kOwner),
         "user_brushes",
         {{"colour", "red"}},
         "42703",
         Status::bad_request},
        {"a value of another type",
         user(kOwner),
         "sketches",
         {{"title", "t"}, {"width", "wide"}, {"height", 1}},
         "22P02",
         Status::bad_request},
        {"a value outside its limits",
         user(kOwner),
         "sketches",
         {{"title", "t"}, {"width", 0}, {"height", 1}},
         "23514",
         Status::bad_request},
        {"a taken id",
         user(kOwner),
         "user_brushes",
         {{"id", kOwner}, {"name", "x"}},
         "23505",
         Status::conflict},
        {"not an object", user(kOwner), "user_brushes", json::array(), "PGRST102",
         Status::bad_request},
    };
    // Measured first because other tests of the suite may already have added rows; a fixed number
    // would depend on the order of the tests.
    const std::size_t stored_before = stored_rows();
    for (const auto& c : cases) {
        // A good row first: the whole batch goes, not only the refused row.
        const json good = std::string_view(c.table) == "sketches"
                              ? json{{"title", "good"}, {"width", 1}, {"height", 1}}
                              : json{{"name", "good"}};
        try {
            insert(c.caller, c.table, {good, c.body});
            ADD_FAILURE() << c.what << " was written";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code, c.code) << c.what << ": " << error.what();
            EXPECT_EQ(error.status, c.status) << c.what;
        }
    }
    // One count after all seven cases is enough: a good row left behind by any of them would raise
    // it.
    EXPECT_EQ(stored_rows(), stored_before);
}

}  // namespace
}  // namespace quillmoth::backend::postgres

namespace quillmoth::backend::postgres {
namespace {

// Unlike the select and insert fixtures, this one prepares its database before each test, because
// every test expects to start with Ink and Pen for both users.
class PostgresTableWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        admin_ = testing::migrated_database("qm_table_write");
        for (const char* id : {kOwner, kOther}) {
            admin_->query("INSERT INTO auth.users (id, email) VALUES ($1::uuid, $1::text)",
                          {std::string(id)});
            // Both users get the same brush names, so a filter by name matches rows of each, and
            // only the database's rules keep a write from reaching the other user.
            admin_->query(
                "INSERT INTO user_brushes (user_id, name) VALUES ($1, 'Ink'), ($1, 'Pen')",
                {std::string(id)});
        }
    }

    // Only the filters of the parsed query are handed on; an order or limit in the text would have
    // no effect. Each change returned stands for one row written.
    std::vector<RowChange> update(const RequestCaller& caller, const char* filter,
                                  const json& patch) {
        const RestQuery query = std::get<RestQuery>(parse_rest_query(filter));
        return pool_->run_as(caller, [&](PgConnection& db) {
            return update_table_rows(db, *find_rest_table("user_brushes"), caller, query.filters,
                                     patch);
        });
    }

    // Takes the same path as update, without a patch; here too only the filters count.
    std::vector<RowChange> remove(const RequestCaller& caller, const char* filter) {
        const RestQuery query = std::get<RestQuery>(parse_rest_query(filter));
        return pool_->run_as(caller, [&](PgConnection& db) {
            return delete_table_rows(db, *find_rest_table("user_brushes"), caller, query.filters);
        });
    }

    // Reads over the admin connection rather than as a caller, so the result shows what is stored,
    // not what a caller may see. Sorting by name makes it comparable to a fixed list.
    std::vector<std::string> names_of(const char* owner) {
        std::vector<std::string> names;
        for (const PgRow& row :
             admin_->query("SELECT name FROM user_brushes WHERE user_id = $1 ORDER BY name",
                           {std::string(owner)}))
            names.push_back(row.values.at(0).value());
        return names;
    }

    std::unique_ptr<PgConnection> admin_;
    // A member initializer runs before SetUp, so the pool exists before this test's database is
    // prepared; its first use has to wait until SetUp is done.
    std::unique_ptr<PgPool> pool_ =
        std::make_unique<PgPool>(testing::database_url("qm_table_write"), 1);
};

TEST_F(PostgresTableWrite, AnUpdateChangesOnlyTheCallersMatchingRowsAndAnswersBothForms) {
    const auto changes = update(user(kOwner), "name=eq.Ink", {{"name", "Ink 2"}});
    // ASSERT rather than EXPECT, since the lines below index into the list.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, "UPDATE");
    EXPECT_EQ(changes[0].record.at("name"), "Ink 2");
    EXPECT_EQ(changes[0].old_record.at("name"), "Ink");
    // Equal ids show that the old and new forms belong to the same row.
    EXPECT_EQ(changes[0].record.at("id"), changes[0].old_record.at("id"));
    EXPECT_EQ(names_of(kOwner), (std::vector<std::string>{"Ink 2", "Pen"}));
    EXPECT_EQ(names_of(kOther), (std::vector<std::string>{"Ink", "Pen"}));
    // A caller without a user gets an empty answer, not an error, although two rows named Pen
    // exist.
    EXPECT_TRUE(update({Role::Anon, "{}"}, "name=eq.Pen", {{"name", "x"}}).empty());
}

TEST_F(PostgresTableWrite, RefusedUpdatesChangeNothing) {
    // The filter used below matches one row the owner may change, so each refusal is caused by the
    // patch and not by the choice of rows.
    const struct {
        const char* what;
        RequestCaller caller;
        json patch;
        const char* code;
        Status status;
    } cases[] = {
        {"giving the row away", user(kOwner), {{"user_id", kOther}}, "42501", Status::forbidden},
        {"an unknown column", user(kOwner), {{"colour", "red"}}, "42703", Status::bad_request},
        {"a body that is no object", user(kOwner), json::array(), "PGRST102", Status::bad_request},
    };
    for (const auto& c : cases) {
        try {
            update(c.caller, "name=eq.Ink", c.patch);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code, c.code) << c.what;
            EXPECT_EQ(error.status, c.status) << c.what;
        }
    }
    // Had the row been given away, Ink would be missing from this list.
    EXPECT_EQ(names_of(kOwner), (std::vector<std::string>{"Ink", "Pen"}));
}

TEST_F(PostgresTableWrite, ADeleteRemovesOnlyTheCallersMatchingRows) {
    // Runs before the owner's delete, while rows named Ink still exist, so the empty answer is due
    // to the caller and not to a lack of matches.
    EXPECT_TRUE(remove({Role::Anon, "{}"}, "name=eq.Ink").empty());
    // The names match four stored rows, of which two are the caller's.
    const auto changes = remove(user(kOwner), "name=in.(Ink,Pen)");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, "DELETE");
    // A deleted row has no new form, so record is null and the data is in old_record.
    EXPECT_TRUE(changes[0].record.is_null());
    EXPECT_EQ(changes[0].old_record.at("user_id"), kOwner);
    EXPECT_TRUE(names_of(kOwner).empty());
    EXPECT_EQ(names_of(kOther), (std::vector<std::string>{"Ink", "Pen"}));
}

}  // namespace
}  // namespace quillmoth::backend::postgres
