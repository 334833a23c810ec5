// Outside JSON text through the strict record readers: a probe record with every
// kind of field the kit reads, and the records the program takes from the service.
// A reader refuses with lumora::Error alone, and what it accepts is written back as
// text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "common/json_record.hpp"
#include "fuzz_check.hpp"
#include "messaging/settings.hpp"
#include "server/server_user.hpp"

namespace lumora {
namespace {

struct ProbeItem {
    std::string name;
    std::optional<std::uint32_t> count;
};

constexpr auto json_record_table(std::type_identity<ProbeItem>) {
    using namespace json_record;
    return table(Options{.array_form = true}, required("name", &ProbeItem::name),
                 optional("count", &ProbeItem::count));
}

struct Probe {
    std::uint8_t version = 0;
    std::string text;
    std::optional<std::int64_t> when;
    bool flag = true;
    std::vector<ProbeItem> items;
    std::optional<ProbeItem> extra;
    std::vector<std::uint32_t> numbers;
};

constexpr auto json_record_table(std::type_identity<Probe>) {
    using namespace json_record;
    return table(Options{.missing_fields_first = true}, required("version", &Probe::version),
                 required("text", &Probe::text), optional("when", &Probe::when),
                 or_default("flag", &Probe::flag), required("items", &Probe::items),
                 optional("extra", &Probe::extra), or_default("numbers", &Probe::numbers));
}

// Reads the text and writes what was read; reading that written text again must
// give the same written form.
template <class Read, class Write>
void round_trip(std::string_view text, Read read, Write write, const char* property) {
    std::optional<decltype(write(read(text)))> written;
    try {
        written = write(read(text));
    } catch (const Error&) {
        return;
    }
    fuzzing::require(write(read(written->dump())) == *written, property);
}

template <class T>
T parse_record(std::string_view text) {
    return json_record::parse<T>(text);
}

template <class T>
nlohmann::ordered_json write_record(const T& record) {
    return json_record::write(record);
}

Settings parse_settings(std::string_view text) {
    return settings_from_json(parse_untrusted_json(text));
}

}  // namespace
}  // namespace lumora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace lumora;
    round_trip(text, parse_record<Probe>, write_record<Probe>,
               "a probe record reads back as written");
    round_trip(text, parse_record<std::vector<Probe>>, write_record<std::vector<Probe>>,
               "probe records read back as written");
    round_trip(text, parse_server_user, server_user_json, "a user reads back as written");
    round_trip(text, parse_server_users, write_record<std::vector<ServerUser>>,
               "users read back as written");
    round_trip(text, parse_settings, settings_to_json, "settings read back as written");
    return 0;
}
