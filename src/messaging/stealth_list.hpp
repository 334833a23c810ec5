#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora {

class Storage;

// The peers the user is hidden from (no automatic reply goes to them), kept in the
// setting `stealth_list` as key texts joined by ",".

// Splits at every ","; empty pieces are dropped, the others kept as stored.
std::vector<std::string> split_stealth_list(std::string_view stored);

// The list as stored; no row, or a row that cannot be read, is the empty list.
std::vector<std::string> read_stealth_list(Storage& storage);

// Appends the key unless an entry equals it, and writes the list back. Throws the
// storage error when the list cannot be read (nothing is written then) or written.
void add_to_stealth_list(Storage& storage, std::string_view public_key);
// Drops every entry equal to the key, keeping the order of the others; errors as above.
void remove_from_stealth_list(Storage& storage, std::string_view public_key);

}  // namespace lumora
