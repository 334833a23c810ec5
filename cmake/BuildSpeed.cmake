# What keeps the build quick on a small machine. The test programs link large
# static libraries with debug information, which lld does several times faster
# than the default linker; and every target parses the same heavy headers
# (JSON, Asio, GoogleTest) in each of its files, so a target precompiles them
# once.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LUMORA_HAS_LLD)
if(LUMORA_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

option(LUMORA_PRECOMPILE_HEADERS "Precompile the heavy headers every target shares" ON)

set(LUMORA_SHARED_HEADERS
    <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <span>
    <string> <string_view> <vector>
    <nlohmann/json.hpp>
    <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/io_context.hpp>
    <boost/asio/post.hpp> <boost/asio/use_awaitable.hpp>)
set(LUMORA_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

# lumora_precompile_headers(<target> [more headers]): the shared headers, and the
# given ones, precompiled for the target's C++ files.
function(lumora_precompile_headers target)
  if(NOT LUMORA_PRECOMPILE_HEADERS)
    return()
  endif()
  foreach(header ${LUMORA_SHARED_HEADERS} ${ARGN})
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()

# lumora_share_precompiled_headers(<target> <from>): the target uses the headers
# <from> precompiled (built with the same flags: the compiler refuses a stale or
# foreign one, and -Winvalid-pch makes that an error), instead of its own copy of
# a file of some 150 MB that takes half a minute to make.
function(lumora_share_precompiled_headers target from)
  if(LUMORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Test programs compile their files a few at a time as one: each file of a test
# folder instantiates the same GoogleTest, JSON and Asio templates and carries
# their debug information, which a batch does once. File-local names must
# therefore be unique within a folder's program.
option(LUMORA_UNITY_TESTS "Compile each test program's files in batches" ON)
set(LUMORA_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a test program")
function(lumora_unity_build target)
  if(LUMORA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_BATCH_SIZE})
  endif()
endfunction()
