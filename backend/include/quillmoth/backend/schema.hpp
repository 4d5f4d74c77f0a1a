#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmoth::backend {

enum class ColumnType { Text, Integer, Boolean, Json, Timestamp };

// How a column is filled on insert when the row does not name it.
enum class Fill { Null, Uuid, Now, Caller, Zero, False, Active, Pending };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    bool required = false;  // NOT NULL
    Fill fill = Fill::Null;
};

struct ForeignKey {
    std::string column;
    std::string table;  // referenced by its `id`; rows go with the row they point at
};

// One table of the REST interface. Every table has a text `id` made by the backend.
struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> unique;
    std::vector<ForeignKey> references;

    const Column* column(std::string_view column_name) const;
};

// The tables the REST interface serves, in creation order.
const std::vector<Table>& rest_tables();
const Table* find_rest_table(std::string_view name);

// The migrations of the database, oldest first; entries are never edited once released.
const std::vector<std::string>& schema_migrations();

}  // namespace quillmoth::backend
