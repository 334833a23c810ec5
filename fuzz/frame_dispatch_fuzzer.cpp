// One text frame from the service, as the connection chain hands it over: through
// the frame table with every subsystem's handlers, into storage and the page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/frame_handlers.hpp"
#include "fuzz_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& app = lumora::fuzzing::fuzz_app().app();
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    // The chain logs a handler's failure and reads on; nothing else may escape.
    try {
        app->frames().dispatch(app, frame);
    } catch (const std::exception&) {
    }
    return 0;
}
