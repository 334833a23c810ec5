#pragma once

#include <array>
#include <string_view>

namespace lumora::schema {

// Every table and index, created in this order when missing.
extern const std::string_view create_batch;

// Columns and the indexes added after the first release; each fails harmlessly
// once applied, so their errors are ignored.
extern const std::array<std::string_view, 9> column_migrations;

}  // namespace lumora::schema
