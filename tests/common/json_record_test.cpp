/*
 * Tests the mapping between C++ records and JSON. Each record type lists its fields once in a
 * json_record_table overload, and parse, read and write all work from that list. Tag, Channel and
 * Notice differ in their options: the order of the checks, the array form, and a field left out
 * when empty. Channel holds a list of Tag, so nested records go through the same tests. The last
 * two tests skip the tables, build Members from hand-written FieldSpec lists and read fields by
 * name.
 */
#include "common/json_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace lumora {
namespace {

using json_decode::DecodeError;
using nlohmann::json;

// Each field is checked in its turn; an object only.
struct Tag {
    std::string name;
    // Starts at 1, not 0; the write test relies on it, where a Tag given only a name comes out
    // with "weight":1.
    std::uint32_t weight = 1;
    bool pinned = false;

    // Compares every member, so a field added later takes part in the EXPECT_EQ checks by itself.
    bool operator==(const Tag&) const = default;
};

// The parameter carries only a type, so one function name serves every record. Argument-dependent
// lookup can reach the overload through the namespace of Tag, so keep the two together.
constexpr auto json_record_table(std::type_identity<Tag>) {
    using namespace json_record;
    // With missing_fields_first off, the fields are checked one after another in the order listed
    // here: a mistyped `name` is reported before a missing `pinned`.
    return table(Options{.missing_fields_first = false}, required("name", &Tag::name),
                 or_default("weight", &Tag::weight), required("pinned", &Tag::pinned));
}

// Every kind of field, also taken as the array of its values.
struct Channel {
    std::string id;
    std::uint8_t level = 0;
    std::int64_t created = 0;
    // Absent and null both read as an empty optional, and an empty optional is written as null.
    std::optional<std::string> topic;
    // Starts as true, so a test can tell a field that was absent or null from one given as false.
    bool muted = true;
    std::vector<Tag> tags;
    std::vector<std::string> aliases;
    // Takes a JSON value of whatever kind as it comes. It starts as null, so absent and null read
    // alike.
    json extra;

    bool operator==(const Channel&) const = default;
};

constexpr auto json_record_table(std::type_identity<Channel>) {
    using namespace json_record;
    // The order here is also the order of the values in the array form and of the members that
    // write puts out: `id` is the first of the eight values and `extra` the last. Moving a line
    // changes both formats.
    return table(Options{.array_form = true}, required("id", &Channel::id),
                 required("level", &Channel::level), required("created", &Channel::created),
                 optional("topic", &Channel::topic), or_default("muted", &Channel::muted),
                 required("tags", &Channel::tags), required("aliases", &Channel::aliases),
                 or_default("extra", &Channel::extra));
}

// Every field, those of the tag included, differs from its default, so a field skipped by the
// reader or the writer shows up in a comparison.
const Channel full{
    .id = "c1",
    .level = 3,
    .created = -5,
    .topic = "news",
    .muted = false,
    .tags = {{.name = "a", .weight = 2, .pinned = true}},
    .aliases = {"x"},
    .extra = json{{"k", {1}}},
};

// Serves as input for parse and as the exact text expected from write: members in table order, no
// spaces.
constexpr std::string_view full_text =
    R"({"id":"c1","level":3,"created":-5,"topic":"news","muted":false,)"
    R"("tags":[{"name":"a","weight":2,"pinned":true}],"aliases":["x"],"extra":{"k":[1]}})";

// Only the id, every other field at its default.
Channel bare(std::string id) {
    // The rest comes from the member initialisers of Channel, so changing one of those changes
    // what the tests expect for absent fields.
    Channel channel;
    channel.id = std::move(id);
    return channel;
}

// Parses a list of channels, which is why the cases wrap their record in an outer pair of
// brackets. Only DecodeError is turned into text; another exception leaves the function and fails
// the test.
std::string refusal(std::string_view text) {
    try {
        json_record::parse<std::vector<Channel>>(text);
    } catch (const DecodeError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(JsonRecord, ReadsObjectsAndArrayFormsDroppingExtraMembers) {
    Channel defaults = bare("c1");
    // 255 and INT64_MIN are the upper end of `level` and the lower end of `created`; both must
    // arrive unchanged.
    defaults.level = 255;
    defaults.created = INT64_MIN;
    Channel heavy_tag = bare("c1");
    heavy_tag.tags = {{.name = "b", .weight = 4294967295u, .pinned = false}};
    Channel kept_any = bare("c1");
    // The text gives "extra":{"id":1,"id":2}. No record lies inside `extra`, so the repeat is no
    // fault and the last value, 2, stays.
    kept_any.extra = json{{"id", 2}};

    // The array forms list all eight values, with null in the places of optional and defaulted
    // fields. Cases that expect bare("c1") show that null, absence and unknown members leave the
    // defaults alone.
    const struct {
        const char* what;
        std::string text;
        Channel expected;
    } cases[] = {
        {"every field", std::string(full_text), full},
        {"another order, extra members dropped at each level",
         R"({"extra":{"k":[1]},"aliases":["x"],"x":{"id":1},"level":3,"created":-5,"muted":false,)"
         R"("tags":[{"pinned":true,"colour":"red","weight":2,"name":"a"}],"topic":"news","id":"c1"})",
         full},
        {"optional and defaulted fields absent",
         R"({"id":"c1","level":0,"created":0,"tags":[],"aliases":[]})", bare("c1")},
        {"null equals absent",
         R"({"id":"c1","level":0,"created":0,"topic":null,"muted":null,"tags":[],"aliases":[],)"
         R"("extra":null})",
         bare("c1")},
        {"array form",
         R"(["c1",3,-5,"news",false,[{"name":"a","weight":2,"pinned":true}],["x"],)"
         R"({"k":[1]}])",
         full},
        {"array form with nulls", R"(["c1",0,0,null,null,[],[],null])", bare("c1")},
        {"repeats of members no field names",
         R"({"id":"c1","x":1,"x":2,"level":0,"created":0,"tags":[],"aliases":[]})", bare("c1")},
        {"repeats inside a value that holds no record",
         R"({"id":"c1","level":0,"created":0,"tags":[],"aliases":[],"extra":{"id":1,"id":2}})",
         kept_any},
        {"the ends of each integer range",
         R"({"id":"c1","level":255,"created":-9223372036854775808,"tags":[],"aliases":[]})",
         defaults},
        {"a defaulted field given",
         R"({"id":"c1","level":0,"created":0,"aliases":[],)"
         R"("tags":[{"name":"b","weight":4294967295,"pinned":false}]})",
         heavy_tag},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_record::parse<Channel>(c.text), c.expected) << c.what;
        // json::parse keeps only the last of repeated keys, so read cannot see a repeat. The cases
        // hold no repeated record field for that reason: parse refuses those, and the two results
        // would differ.
        EXPECT_EQ(json_record::read<Channel>(json::parse(c.text)), c.expected) << c.what;
    }
}

// The two records check in different orders. Channel looks for missing fields first: {"id":5} is
// refused for the absent `level`, not for the number in `id`. Tag goes field by field: {"name":5}
// is refused for `name` although `pinned` is missing too. A fault inside a tag names the tag's own
// field without the path through `tags`, while a bad element of a plain list names the list, as
// with `aliases`.
TEST(JsonRecord, RefusesEachFaultNamingIt) {
    // A channel's required fields but its lists, and all of them.
    const std::string head = R"("id":"c1","level":0,"created":0)";
    // Leaves out `id`, so a case can put it in once or twice.
    const std::string base = R"("level":0,"created":0,"tags":[],"aliases":[])";
    // 9223372036854775808 is one above the signed 64-bit maximum but fits an unsigned 64-bit
    // integer, so it is refused for its range and quoted in full. 1.0 and 1e2 are whole numbers
    // written as floats, and they count as fractions. The length of an array form is judged before
    // its values: ["c1",0] is refused for having 2 of 8.
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"missing field", R"([{"id":"c1"}])", "missing field `level`"},
        {"missing field ahead of a mistyped one", R"([{"id":5}])", "missing field `level`"},
        {"field by field: mistyped ahead of a later missing one",
         "[{" + head + R"(,"tags":[{"name":5}],"aliases":[]}])",
         "invalid type for field `name`: found number, expected a string"},
        {"field by field: missing", "[{" + head + R"(,"tags":[{"name":"a"}],"aliases":[]}])",
         "missing field `pinned`"},
        {"duplicate field", R"([{"id":"c1",)" + base + R"(,"id":"c2"}])", "duplicate field `id`"},
        {"duplicate field of a later record in the list",
         R"([{"id":"c1",)" + base + R"(},{"id":"c2","id":"c3",)" + base + "}]",
         "duplicate field `id`"},
        {"duplicate field of a nested record",
         "[{" + head +
             R"(,"aliases":[],"tags":[{"name":"a","pinned":true},{"name":"a","name":"b"}]}])",
         "duplicate field `name`"},
        {"duplicate field of a record nested in an array form",
         R"([["c1",0,0,null,null,[{"pinned":true,"name":"a","pinned":false}],[],null]])",
         "duplicate field `pinned`"},
        {"whole float for an integer",
         R"([{"id":"c1","level":1.0,"created":0,"tags":[],"aliases":[]}])",
         "invalid type for field `level`: found a fraction, expected an integer from 0 to 255"},
        {"exponent for an integer",
         R"([{"id":"c1","level":0,"created":1e2,"tags":[],"aliases":[]}])",
         "invalid type for field `created`: found a fraction, expected an integer from "
         "-9223372036854775808 to 9223372036854775807"},
        {"above the range", R"([{"id":"c1","level":256,"created":0,"tags":[],"aliases":[]}])",
         "invalid value for field `level`: 256, expected an integer from 0 to 255"},
        {"below the range",
         "[{" + head + R"(,"tags":[{"name":"a","weight":-1,"pinned":true}],"aliases":[]}])",
         "invalid value for field `weight`: -1, expected an integer from 0 to 4294967295"},
        {"past 64 bits",
         R"([{"id":"c1","level":0,"created":9223372036854775808,"tags":[],"aliases":[]}])",
         "invalid value for field `created`: 9223372036854775808, expected an integer from "
         "-9223372036854775808 to 9223372036854775807"},
        {"mistyped optional field", R"([{"id":"c1","topic":5,)" + base + "}]",
         "invalid type for field `topic`: found number, expected a string"},
        {"mistyped defaulted field", R"([{"id":"c1","muted":"yes",)" + base + "}]",
         "invalid type for field `muted`: found string, expected a boolean"},
        {"list field that is no array",
         R"([{"id":"c1","level":0,"created":0,"tags":{},"aliases":[]}])",
         "invalid type for field `tags`: found object, expected an array"},
        {"mistyped list element",
         R"([{"id":"c1","level":0,"created":0,"tags":[],"aliases":["a",1]}])",
         "invalid type for field `aliases`: found number, expected a string"},
        {"array form where the record takes none",
         R"([{"id":"c1","level":0,"created":0,"tags":[["a",1,true]],"aliases":[]}])",
         "invalid type: found array, expected an object"},
        {"array form of another length", R"([["c1",0]])",
         "invalid length 2, expected an array of 8 values"},
        {"no record", R"(["c1"])",
         "invalid type: found string, expected an object or an array of 8 values"},
        {"a fraction for a record", R"([1.5])",
         "invalid type: found a fraction, expected an object or an array of 8 values"},
        {"no list", R"({"id":"c1"})", "invalid type: found object, expected an array"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.text), c.error) << c.what;
}

TEST(JsonRecord, RefusesTextThatIsNotOneJsonValue) {
    // Text after a complete record is refused like unfinished text. 1e400 is well-formed but too
    // large for a double, so the parser reports it under another error id. Only the start of each
    // message is compared.
    const struct {
        std::string text;
        std::string error_start;
    } cases[] = {
        {R"({"id":)", "[json.exception.parse_error.101]"},
        {std::string(full_text) + " x", "[json.exception.parse_error.101]"},
        {std::string(full_text) + "{}", "[json.exception.parse_error.101]"},
        {"", "[json.exception.parse_error.101]"},
        {R"({"id":"c1","level":0,"created":1e400,"tags":[],"aliases":[]})",
         "[json.exception.out_of_range.406]"},
    };
    for (const auto& c : cases) {
        try {
            json_record::parse<Channel>(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const DecodeError& error) {
            // Stands ahead of the Error handler, so a refusal by the record layer cannot pass for
            // a fault of the parser.
            ADD_FAILURE() << c.text << " refused as a record: " << error.what();
        } catch (const Error& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.error_start))
                << c.text << ": " << error.what();
        }
    }
}

TEST(JsonRecord, WritesEveryFieldInDeclaredOrderWithEmptyOptionalsAsNull) {
    const struct {
        Channel record;
        std::string text;
    } cases[] = {
        {full, std::string(full_text)},
        {bare("c2"),
         R"({"id":"c2","level":0,"created":0,"topic":null,"muted":true,"tags":[],"aliases":[],)"
         R"("extra":null})"},
    };
    for (const auto& c : cases) {
        // Compares the dumped text, so the order of members counts. A plain nlohmann::json object
        // sorts its keys and would put "aliases" first; the value that write returns has to keep
        // the declared order.
        EXPECT_EQ(json_record::write(c.record).dump(), c.text);
        // The way back: a null `topic` in the text becomes an empty optional again.
        EXPECT_EQ(json_record::parse<Channel>(c.text), c.record) << c.text;
    }
    // A vector of records becomes an array, and fields still at their default are written too.
    EXPECT_EQ(
        json_record::write(std::vector<Tag>{{.name = "a"}, {.name = "b", .pinned = true}}).dump(),
        R"([{"name":"a","weight":1,"pinned":false},{"name":"b","weight":1,"pinned":true}])");
}

// A notice whose `by` the page must not see at all when nobody is named.
struct Notice {
    std::string text;
    std::optional<std::string> by;

    bool operator==(const Notice&) const = default;
};

constexpr auto json_record_table(std::type_identity<Notice>) {
    using namespace json_record;
    // Unlike an `optional` field, an empty `omittable` one is left out on writing instead of
    // appearing as null.
    return table(Options{}, required("text", &Notice::text), omittable("by", &Notice::by));
}

TEST(JsonRecord, LeavesOutAnEmptyOmittableFieldAndReadsItAsOptional) {
    const struct {
        Notice record;
        std::string text;
    } cases[] = {
        {{.text = "hi", .by = "ann"}, R"({"text":"hi","by":"ann"})"},
        {{.text = "hi", .by = std::nullopt}, R"({"text":"hi"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_record::write(c.record).dump(), c.text);
        EXPECT_EQ(json_record::parse<Notice>(c.text), c.record) << c.text;
    }
    // Reading is wider than writing: null is accepted, although write leaves an empty `by` out.
    EXPECT_EQ(json_record::parse<Notice>(R"({"text":"hi","by":null})"),
              (Notice{.text = "hi", .by = std::nullopt}));
}

TEST(JsonRecord, WordsRefusalsAsTheRecordsOptionsSay) {
    // Every placeholder once.
    static constexpr json_record::Options terse{
        .wording = {.not_a_record = "{described} / {type} / {type_or_fraction}: not {accepted}",
                    .wrong_length = "{length} values of {count}",
                    .not_a_list = "no list: {described}",
                    .wrong_type = "{field}: {described} is not {expected}",
                    .out_of_range = "{field}: {value} is not {expected}"},
        .array_form = true,
    };
    // The position in this list is the position in the array form: `on` is value 0 and `level`
    // value 1, which makes the 2 in the expected messages.
    constexpr json_record::FieldSpec fields[] = {{"on"}, {"level"}};
    // Either step may refuse: building Members checks the shape of the value, and `read` then
    // checks the one field it asks for.
    const auto refusal = [&](const json& value, const auto& read) {
        try {
            const json_record::Members members(value, fields, terse);
            read(members);
        } catch (const DecodeError& error) {
            return std::string(error.what());
        }
        return std::string("(accepted)");
    };
    const auto on = [](const json_record::Members& m) { m.required<bool>("on"); };
    const auto level = [](const json_record::Members& m) { m.required<std::uint8_t>("level"); };
    // One value fills four placeholders: {described} is "floating point `2.5`", {type} is
    // "number", {type_or_fraction} is "a fraction", and {accepted} names both forms because
    // array_form is on.
    EXPECT_EQ(refusal(json(2.5), on),
              "floating point `2.5` / number / a fraction: not an object "
              "or an array of 2 values");
    // {length} is the 1 value given, {count} the 2 declared fields.
    EXPECT_EQ(refusal(json::array({true}), on), "1 values of 2");
    EXPECT_EQ(refusal(json{{"on", "yes"}, {"level", 1}}, on),
              "on: string \"yes\" is not a boolean");
    // {value} is the bare number, where {described} would also name its kind.
    EXPECT_EQ(refusal(json{{"on", true}, {"level", 300}}, level),
              "level: 300 is not an integer from 0 to 255");
    // The name is looked up by position in the array form, so `level` finds the 7.
    EXPECT_EQ(refusal(json::array({true, 7}), level), "(accepted)");
    try {
        // Refuses whatever it is given, using the list wording; returning normally is the failure
        // here.
        json_record::refuse_list(terse.wording, json("x"));
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "no list: string \"x\"");
    }
}

TEST(JsonRecordMembers, ReadNamedFieldsAndIgnoreTheRest) {
    using json_record::Presence;
    constexpr json_record::FieldSpec fields[] = {{"public_key"},
                                                 {"nickname", Presence::optional},
                                                 {"absent", Presence::optional},
                                                 {"role"},
                                                 {"extra", Presence::optional}};
    // Only one wording is replaced; the others keep their defaults, as the plain "missing field
    // `role`" below shows.
    const json_record::Options options{
        .wording = {.not_a_record = "invalid type: {described}, expected struct GroupMember"},
        .missing_fields_first = false};
    const json member = {{"public_key", "abc"}, {"nickname", nullptr}, {"extra", 1}};
    // `role` is required and absent, yet this succeeds: with missing_fields_first off, the fault
    // waits until the field is read.
    const json_record::Members record(member, fields, options);
    EXPECT_EQ(record.required<std::string>("public_key"), "abc");
    // Null and absent are alike for `optional`, and `or_default` falls back on both.
    EXPECT_EQ(record.optional<std::string>("nickname"), std::nullopt);
    EXPECT_EQ(record.optional<std::string>("absent"), std::nullopt);
    EXPECT_EQ(record.or_default<std::string>("absent", "none"), "none");
    EXPECT_EQ(record.or_default<std::string>("nickname", "none"), "none");
    EXPECT_EQ(record.or_default<std::string>("public_key", "none"), "abc");
    try {
        record.required<std::string>("role");
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "missing field `role`");
    }
    // Optional excuses absence, not a wrong type: `extra` is present and holds a number.
    EXPECT_THROW(record.optional<std::string>("extra"), DecodeError);
    // Asking for a name that `fields` does not list is a mistake in the calling code and not in
    // the JSON, so it is a logic_error.
    EXPECT_THROW(record.optional<std::string>("not declared"), std::logic_error);
    try {
        // array_form is off here, so the constructor itself refuses an array.
        json_record::Members not_a_record(json::array(), fields, options);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "invalid type: sequence, expected struct GroupMember");
    }
}

}  // namespace
}  // namespace lumora
