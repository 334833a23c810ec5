#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json_decode.hpp"
#include "common/json_record.hpp"
#include "net/http_client.hpp"
#include "server/rest_call.hpp"

// The typed answer readers (server/rest_command.hpp) of the channel, store and
// support commands. Channel and support answers carry their result in the member `data`; store
// answers are the result itself.
namespace lumora::answer_readers {

// The answer {"data": T}, for the duplicate check while the text is read.
template <class T>
struct DataEnvelope {
    static constexpr json_record::ShapeField fields[] = {{"data", json_record::ShapeOf<T>::value}};
    static constexpr json_record::Shape shape{.kind = json_record::Shape::Kind::record,
                                              .fields = fields};
};

// The answer's `data` member (null when absent or the answer is no object). A record's
// field given twice anywhere inside it throws json_decode::DecodeError; text that is no
// one JSON value fails with the parse text.
template <class T>
nlohmann::json data_of(const HttpResponse& response, const RestTexts& texts) {
    nlohmann::json answer;
    try {
        answer = json_record::parse_text(response.body, &DataEnvelope<T>::shape);
    } catch (const json_decode::DecodeError&) {
        throw;
    } catch (const Error& error) {
        fail_with_label(texts.parse, error);
    }
    if (!answer.is_object())
        return nullptr;
    const auto it = answer.find("data");
    return it == answer.end() ? nlohmann::json(nullptr) : *it;
}

// A list of records from `data`; whatever is wrong with `data` gives the empty list.
template <class T>
nlohmann::ordered_json data_list(const HttpResponse& response, const RestTexts& texts) {
    try {
        return json_record::write(
            json_record::read<std::vector<T>>(data_of<std::vector<T>>(response, texts)));
    } catch (const json_decode::DecodeError&) {
        return nlohmann::ordered_json::array();
    }
}

// One record from `data`; a bad one fails with the data text.
template <class T>
nlohmann::ordered_json data_record(const HttpResponse& response, const RestTexts& texts) {
    try {
        return json_record::write(json_record::read<T>(data_of<T>(response, texts)));
    } catch (const json_decode::DecodeError& error) {
        fail_with_label(texts.data, error);
    }
}

// `data` unchanged.
inline nlohmann::ordered_json data_raw(const HttpResponse& response, const RestTexts& texts) {
    try {
        return data_of<nlohmann::json>(response, texts);
    } catch (const json_decode::DecodeError& error) {
        fail_with_label(texts.parse, error);
    }
}

// The body itself as T (a record or a list of them); any failure gives the parse text.
template <class T>
T body_value(const HttpResponse& response, const RestTexts& texts) {
    try {
        return json_record::parse<T>(response.body);
    } catch (const Error& error) {
        fail_with_label(texts.parse, error);
    }
}

template <class T>
nlohmann::ordered_json body_record(const HttpResponse& response, const RestTexts& texts) {
    return json_record::write(body_value<T>(response, texts));
}

}  // namespace lumora::answer_readers
