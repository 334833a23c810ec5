// A command from the page: the command's name, a line break, then its arguments as
// JSON text (raw bytes when that is no JSON, as the page may send bytes), through
// the dispatcher into the real command table. Every command is answered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "fuzz_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos)
        return 0;
    std::string command(input.substr(0, line_end));
    const std::string_view args_text = input.substr(line_end + 1);

    InvocationPayload payload;
    try {
        payload = parse_untrusted_json(args_text);
    } catch (const Error&) {
        payload = std::vector<std::uint8_t>(args_text.begin(), args_text.end());
    }
    fuzzing::fuzz_app().call(std::move(command), std::move(payload));
    return 0;
}
