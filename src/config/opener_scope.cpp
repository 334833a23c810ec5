/*
 * Decides whether a URL may be opened by matching it against one PCRE2 pattern. The pattern is
 * compiled on the first call and kept; each call creates its own match data, so calls share only
 * the compiled code, which matching does not change.
 */
#include "config/opener_scope.hpp"

// Must come before the include: pcre2.h uses it to map the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "common/error.hpp"

namespace lumora {
namespace {

// The final .+ needs a character beyond the one \w+ keeps: "tel:1" fails, while "tel:12" matches
// with \w+ giving back the "2".
constexpr std::string_view pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* compiled_pattern() {
    // Initialised once even when threads race here; if the compilation throws, the next call tries
    // again.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        auto* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (compiled == nullptr) {
            throw Error("the opener pattern does not compile");
        }
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}

}  // namespace

bool opener_allows(std::string_view url) {
    const auto* code = compiled_pattern();
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code, nullptr));
    // Invalid UTF-8 is a failed match (a negative result), never a crash.
    int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(url.data()), url.size(), 0, 0,
                             match.get(), nullptr);
    return result > 0;
}

}  // namespace lumora
