#pragma once

#include <span>
#include <string_view>

namespace lumora {

// How a command reads a value of its arguments.
enum class OrgValue {
    text,           // a required string
    optional_text,  // a string, null or absent
    boolean,        // a required boolean
    count,          // a required integer 0 to 4294967295
    any,            // any JSON value, sent unchanged
};

// A member of a query ("limit={}") or of a JSON body. `key` is the argument's
// camelCase key; an optional text that is absent leaves its query part out and
// sends null in a body, unless `omit_when_absent` leaves it out there too. With
// `fixed`, the member always holds the text in `key` and reads no argument.
struct OrgMember {
    std::string_view name;
    std::string_view key;
    OrgValue kind = OrgValue::text;
    bool omit_when_absent = false;
    bool fixed = false;
};

enum class OrgBody {
    none,          // no body, no content type
    empty_object,  // {}
    members,       // an object of the row's members
    argument,      // the value of the argument `body_argument` as it is
};

// What the command answers from the service's reply.
enum class OrgAnswer {
    // A reading: the reply's `data` member whatever the status, null without one.
    listing,
    // A change that answers a record: a status outside 200-299 fails with the
    // service's `error` text, and a reply whose `data` is no object fails.
    record,
    // A change that answers whatever `data` holds (a reaction list, an answer).
    changed,
    // A change that answers null; the reply is read only for a refusal's text.
    nothing,
};

// One command that is one REST call. Each "{key}" of the path is filled with
// the text argument `key` as one percent-encoded segment.
struct OrgRestCommand {
    std::string_view name;
    std::string_view method;
    std::string_view path;
    std::span<const OrgMember> query;
    OrgBody body;
    std::span<const OrgMember> members;
    std::string_view body_argument;
    OrgAnswer answer;
};

// Every organisation command that is one REST call, in one table.
std::span<const OrgRestCommand> org_rest_commands();

}  // namespace lumora
