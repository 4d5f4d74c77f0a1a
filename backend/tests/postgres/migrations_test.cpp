// The PostgreSQL migrations bring an empty database to the same schema however often they run.
#include "quillmoth/backend/postgres/migrations.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pg_test_cluster.hpp"

namespace quillmoth::backend::postgres {
namespace {
using testing::database_url;
using testing::fresh_database;
using testing::run_pg_program;

// pg_dump's schema without its comments, which name the server's version, and without the
// random key guarding its script.
std::string schema_dump(const std::string& database) {
    std::istringstream dump(run_pg_program(
        "pg_dump", {"--schema-only", "--no-owner", "--dbname=" + database_url(database)}));
    std::string kept;
    for (std::string line; std::getline(dump, line);) {
        if (line.rfind("--", 0) != 0 && line.rfind("\\restrict", 0) != 0 &&
            line.rfind("\\unrestrict", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PostgresMigrations, ApplyToAnEmptyDatabaseOnceAndLeaveTheSchemaAsDumped) {
    PgConnection connection(fresh_database("qm_migrations"));
    EXPECT_EQ(apply_postgres_migrations(connection),
              static_cast<int>(postgres_migrations().size()));
    const std::string first = schema_dump("qm_migrations");

    EXPECT_EQ(apply_postgres_migrations(connection), 0);
    EXPECT_EQ(schema_dump("qm_migrations"), first);

    // Run by hand, as on a hosted project, every file may run again without changing anything.
    connection.execute("SET client_min_messages = warning");
    for (const Migration& migration : postgres_migrations())
        connection.execute(std::string(migration.sql));
    EXPECT_EQ(schema_dump("qm_migrations"), first);

    // The expected schema is kept beside this test; a deliberate change of the migrations
    // rewrites it with QM_UPDATE_SCHEMA_DUMP=1.
    if (std::getenv("QM_UPDATE_SCHEMA_DUMP")) std::ofstream(QM_SCHEMA_DUMP_FILE) << first;
    EXPECT_EQ(first, file_text(QM_SCHEMA_DUMP_FILE));
}

TEST(PostgresMigrations, VersionsAreUniqueAndAscending) {
    int previous = 0;
    for (const Migration& migration : postgres_migrations()) {
        EXPECT_GT(migration.version, previous) << migration.name;
        previous = migration.version;
    }
    EXPECT_EQ(previous, 7);
}

TEST(PostgresMigrations, AFailingMigrationLeavesNothingApplied) {
    PgConnection connection(fresh_database("qm_migrations_busy"));
    // A view in the place of a table makes a later migration step fail.
    connection.execute("CREATE VIEW public.sketches AS SELECT 1 AS x");
    EXPECT_THROW(apply_postgres_migrations(connection), PgError);
    EXPECT_TRUE(connection
                    .query("SELECT to_regclass('quillmoth_private.schema_migrations') "
                           "IS NULL AS missing")
                    .front()
                    .at("missing") == "t");
}

}  // namespace
}  // namespace quillmoth::backend::postgres
