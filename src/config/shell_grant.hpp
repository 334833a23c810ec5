#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Where the page that invokes something was loaded from.
enum class PageOrigin {
    application,  // served by the application's own scheme
    foreign,      // anything else: a remote page, about:blank, a data: URL
};

// The application's one grant of the shell's built-in operations, resolved into
// the names the page bridge uses ("plugin:window|minimize"). It holds for every
// window, and only for pages the application serves itself.
class ShellGrant {
  public:
    explicit ShellGrant(bool development_build) : development_build_(development_build) {}

    bool allows(std::string_view operation, PageOrigin origin) const;

  private:
    bool development_build_;
};

// The refusal of an invocation before it reaches any handler: every name from a
// foreign page, and a built-in operation ("plugin:…") outside the grant.
// Nothing when the invocation may proceed.
std::optional<std::string> refusal_of(const ShellGrant& grant, std::string_view name,
                                      PageOrigin origin);

// The refusal text of a built-in operation that is not allowed.
std::string operation_not_allowed(std::string_view name);

}  // namespace lumora
