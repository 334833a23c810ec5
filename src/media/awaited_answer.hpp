#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace lumora::media {

// What a callback-style operation hands its answer to: an error text, or the value.
using AnswerSink = std::function<void(std::optional<std::string> error, nlohmann::ordered_json)>;

// Awaits an operation that answers once through the sink, from any thread; the
// coroutine resumes on its own executor. An error text is thrown as lumora::Error.
// Not a coroutine itself: the operation lives in the awaitable it returns, not
// in a parameter copy of a coroutine frame.
template <class Start>
boost::asio::awaitable<nlohmann::ordered_json> awaited_answer(Start start) {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                       void(std::exception_ptr, nlohmann::ordered_json)>(
        [start = std::move(start)](auto handler) mutable {
            using Handler = decltype(handler);
            auto shared = std::make_shared<Handler>(std::move(handler));
            start(AnswerSink(
                [shared](std::optional<std::string> error, nlohmann::ordered_json value) {
                    auto executor = boost::asio::get_associated_executor(*shared);
                    boost::asio::post(executor, [shared, error = std::move(error),
                                                 value = std::move(value)]() mutable {
                        std::exception_ptr failure =
                            error ? std::make_exception_ptr(Error(*error)) : nullptr;
                        (*shared)(failure, std::move(value));
                    });
                }));
        },
        boost::asio::use_awaitable);
}

}  // namespace lumora::media
