#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace lumora::testing {

// Runs one coroutine to its end on a context of its own and hands back its result
// (or its exception).
template <class T>
T run_coroutine(boost::asio::awaitable<T> task) {
    boost::asio::io_context context;
    auto result = boost::asio::co_spawn(context, std::move(task), boost::asio::use_future);
    context.run();
    return result.get();
}

}  // namespace lumora::testing
