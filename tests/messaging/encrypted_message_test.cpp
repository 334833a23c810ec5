/*
 * Fixes the JSON form of EncryptedMessage in both directions, down to the wording of the errors.
 * The sample envelope and sample_text describe the same message, so writing one must give the
 * other, and the reading tests compare with the sample or damage its text. read_error turns a
 * refusal into a string, so a table of bad inputs can be checked by plain comparison.
 */
#include "messaging/encrypted_message.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "common/error.hpp"

namespace lumora {
namespace {

const EncryptedMessage sample{
    .version = 1,
    .sender_pk = "S",
    .ephemeral_pk = "E",
    .nonce = "N",
    .ciphertext = "C",
    .signature = "G",
    .timestamp = 1700000000,
};

constexpr std::string_view sample_text =
    R"({"version":1,"sender_pk":"S","ephemeral_pk":"E","nonce":"N","ciphertext":"C",)"
    R"("signature":"G","timestamp":1700000000})";

// Only Error is caught, so any other exception type escapes and fails the test. Input that is
// wrongly accepted yields "(accepted)", which matches no expected message.
std::string read_error(std::string_view text) {
    try {
        envelope_from_json_text(text);
    } catch (const Error& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(EnvelopeJson, WritesFieldsInDeclaredOrderCompactly) {
    EXPECT_EQ(envelope_to_json_text(sample), sample_text);
    // The value form has to keep the declared order as well: a plain nlohmann::json sorts its
    // keys, and the dump would then begin with ciphertext.
    EXPECT_EQ(envelope_to_json_value(sample).dump(), sample_text);
}

TEST(EnvelopeJson, ReadsBackWhatItWrites) {
    for (auto timestamp :
         {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        for (int version : {0, 1, 255}) {
            auto envelope = sample;
            envelope.timestamp = timestamp;
            envelope.version = static_cast<std::uint8_t>(version);
            EXPECT_EQ(envelope_from_json_text(envelope_to_json_text(envelope)), envelope);
            // Converting to a plain nlohmann::json sorts the keys, so this also shows that reading
            // a value does not depend on their order.
            EXPECT_EQ(envelope_from_json_value(nlohmann::json(envelope_to_json_value(envelope))),
                      envelope);
        }
    }
}

TEST(EnvelopeJson, AcceptsEveryFormThatHoldsTheSevenFields) {
    // In turn: fields in another order, an unknown extra field, a repeated unknown field, a bare
    // array in declared order, and white space around the object.
    const std::string_view accepted[] = {
        R"({"timestamp":1700000000,"signature":"G","ciphertext":"C","nonce":"N",)"
        R"("ephemeral_pk":"E","sender_pk":"S","version":1})",
        R"({"version":1,"sender_pk":"S","ephemeral_pk":"E","nonce":"N","ciphertext":"C",)"
        R"("signature":"G","timestamp":1700000000,"extra":{"nested":[1,2]}})",
        // Repeats of a member the envelope ignores are not its concern.
        R"({"version":1,"sender_pk":"S","ephemeral_pk":"E","nonce":"N","ciphertext":"C",)"
        R"("signature":"G","timestamp":1700000000,"x":1,"x":2})",
        R"([1,"S","E","N","C","G",1700000000])",
        " \n\t{\"version\":1,\"sender_pk\":\"S\",\"ephemeral_pk\":\"E\",\"nonce\":\"N\","
        "\"ciphertext\":\"C\",\"signature\":\"G\",\"timestamp\":1700000000}\r\n ",
    };
    for (auto text : accepted) {
        EXPECT_EQ(envelope_from_json_text(text), sample) << text;
    }
}

TEST(EnvelopeJson, RefusesMalformedEnvelopesNamingTheFault) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Holds neither version nor timestamp and has no comma at either end, so each case joins its
    // own values around it. The first case adds no timestamp and gets the missing field error.
    const std::string fields_but_version =
        R"("sender_pk":"S","ephemeral_pk":"E","nonce":"N","ciphertext":"C","signature":"G")";
    // The numeric cases sit just outside the ranges: 256 is one above the largest version, and
    // 9223372036854775808 is one above the largest signed 64-bit value. 1.0 is refused although it
    // is whole, since it is written as a fraction.
    const Case cases[] = {
        {R"({"version":1,)" + fields_but_version + "}", "missing field `timestamp`"},
        {R"({"version":256,)" + fields_but_version + R"(,"timestamp":1})",
         "invalid value for field `version`: 256, expected an integer from 0 to 255"},
        {R"({"version":-1,)" + fields_but_version + R"(,"timestamp":1})",
         "invalid value for field `version`: -1, expected an integer from 0 to 255"},
        {R"({"version":1.0,)" + fields_but_version + R"(,"timestamp":1})",
         "invalid type for field `version`: found a fraction, expected an integer from 0 to 255"},
        {R"({"version":"1",)" + fields_but_version + R"(,"timestamp":1})",
         "invalid type for field `version`: found string, expected an integer from 0 to 255"},
        {R"({"version":1,)" + fields_but_version + R"(,"timestamp":9223372036854775808})",
         "invalid value for field `timestamp`: 9223372036854775808, expected an integer from "
         "-9223372036854775808 to 9223372036854775807"},
        {R"({"version":1,)" + fields_but_version + R"(,"timestamp":1,"nonce":"N"})",
         "duplicate field `nonce`"},
        {R"({"version":1,"sender_pk":7,"ephemeral_pk":"E","nonce":"N","ciphertext":"C",)"
         R"("signature":"G","timestamp":1})",
         "invalid type for field `sender_pk`: found number, expected a string"},
        {R"({"version":1,"sender_pk":"S","ephemeral_pk":null,"nonce":"N","ciphertext":"C",)"
         R"("signature":"G","timestamp":1})",
         "invalid type for field `ephemeral_pk`: found null, expected a string"},
        {R"([1,"S","E","N","C","G"])", "invalid length 6, expected an array of 7 values"},
        {R"([1,"S","E","N","C","G",1,2])", "invalid length 8, expected an array of 7 values"},
        {R"([1,"S","E","N","C",false,1])",
         "invalid type for field `signature`: found boolean, expected a string"},
        {R"("text")", "invalid type: found string, expected an object or an array of 7 values"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(EnvelopeJson, RefusesTextThatIsNotOneJsonValue) {
    // The first 20 characters end inside the sender_pk key, so that text breaks off in the middle
    // of a string.
    for (std::string text : {std::string(sample_text) + "x", std::string(sample_text) + "{}",
                             std::string(sample_text.substr(0, 20)), std::string()}) {
        const std::string error = read_error(text);
        // rfind from position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(error.rfind("[json.exception.parse_error", 0), 0u) << text << ": " << error;
    }
    EXPECT_NE(read_error(std::string(sample_text) + " x").find("expected end of input"),
              std::string::npos);
}

TEST(EnvelopeJson, ReadsAValueRidingInsideALargerDocument) {
    const auto event =
        nlohmann::json::parse(R"({"type":"message","content":)" + std::string(sample_text) + "}");
    EXPECT_EQ(envelope_from_json_value(event.at("content")), sample);
    // The type member holds the string "message", which is neither an object nor an array.
    EXPECT_THROW(envelope_from_json_value(event.at("type")), Error);
}

}  // namespace
}  // namespace lumora
