# Third-party libraries, all from Debian packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto SSL)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(Boost 1.81 REQUIRED)

# SQLCipher 4, linked statically: WebKit loads the system's plain SQLite into the
# same process, and shared sqlite3_* symbols would bind one library's calls to the
# other. Its header lives in include/sqlcipher, apart from the plain SQLite header.
find_path(SQLCIPHER_INCLUDE_DIR sqlite3.h PATHS /usr/include/sqlcipher NO_DEFAULT_PATH REQUIRED)
find_library(SQLCIPHER_STATIC_LIBRARY NAMES libsqlcipher.a REQUIRED)
add_library(sqlcipher_static INTERFACE)
target_include_directories(sqlcipher_static SYSTEM INTERFACE ${SQLCIPHER_INCLUDE_DIR})
target_compile_definitions(sqlcipher_static INTERFACE SQLITE_HAS_CODEC)
target_link_libraries(sqlcipher_static INTERFACE ${SQLCIPHER_STATIC_LIBRARY} OpenSSL::Crypto ZLIB::ZLIB m)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

if(LUMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
