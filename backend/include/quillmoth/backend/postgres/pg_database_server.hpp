#pragma once

#include <memory>
#include <string>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// The backend's own statements (accounts, sessions, mailbox, stored files, and its service-level
// reads of the REST tables) on PostgreSQL. They run on one connection of the login role, serialised
// by the Database lock as on the embedded database; ":name" parameters are sent as $n parameters,
// never spliced, and answers take the embedded database's forms. A connection lost between
// transactions is opened again.
class PgDatabaseServer final : public DatabaseServer {
  public:
    explicit PgDatabaseServer(std::string conninfo);

    void execute(const std::string& sql) override;
    Rows query(const std::string& sql, const Params& params) override;
    int schema_version() override;
    std::string begin_statement() const override { return "BEGIN"; }

  private:
    PgConnection& connection();

    const std::string conninfo_;
    std::unique_ptr<PgConnection> connection_;
    bool in_transaction_ = false;
};

}  // namespace quillmoth::backend::postgres
