# The web UI's own tests, run from ui/: the unit tests under Vitest and jsdom,
# the browser tests that drive Chromium against a fresh build of the UI,
# Prettier's check of the sources' formatting and ESLint's of their hooks.
if(NOT LUMORA_BUILD_TESTS)
  return()
endif()
# This folder is added before the root enables testing; enable it here too so
# that these registrations reach CTest.
enable_testing()

# The tools are run by node from the installed packages, not through npx: npm
# writes a log file at every start, which fails the check on a nearly full disk.
find_program(LUMORA_NODE node REQUIRED)

add_test(NAME ui_unit_tests
  COMMAND ${LUMORA_NODE} node_modules/vitest/vitest.mjs run --reporter=dot
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
# jsdom per file: with the other suites on a shared machine the run can pass five minutes.
# COST: the longest suites start first, so none is left running alone at the end.
set_tests_properties(ui_unit_tests PROPERTIES TIMEOUT 600 COST 300)

# The page the browser tests serve, built once for both of their runs.
set(browser_page ${CMAKE_CURRENT_BINARY_DIR}/browser-page)
add_test(NAME ui_browser_page
  COMMAND ${LUMORA_NODE} tests/browser/buildPage.mjs ${browser_page}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(ui_browser_page PROPERTIES TIMEOUT 600 COST 700 FIXTURES_SETUP ui_browser_page)

# One Chromium page after another for every view's suite: five minutes on eight
# loaded cores, so a two-core machine beside the other suites may take far longer.
# The suites that send media between pages run apart with two processors of
# their own: Chromium's encoders lose a link's set-up on a machine whose cores
# the other suites hold (seen on two cores: no connection within 90 s).
set(browser_environment
  LUMORA_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots
  LUMORA_NATIVE_PEER=$<TARGET_FILE:lumora_native_peer>
  LUMORA_BROWSER_BUILD=${browser_page})
add_test(NAME ui_browser_tests
  COMMAND ${LUMORA_NODE} tests/browser/run.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(ui_browser_tests PROPERTIES
  TIMEOUT 1800
  COST 600
  FIXTURES_REQUIRED ui_browser_page
  ENVIRONMENT "${browser_environment};LUMORA_BROWSER_PART=views")
add_test(NAME ui_browser_media_tests
  COMMAND ${LUMORA_NODE} tests/browser/run.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(ui_browser_media_tests PROPERTIES
  TIMEOUT 900
  PROCESSORS 2
  FIXTURES_REQUIRED ui_browser_page
  ENVIRONMENT "${browser_environment};LUMORA_BROWSER_PART=media")

add_test(NAME ui_format_check
  COMMAND ${LUMORA_NODE} node_modules/prettier/bin/prettier.cjs --check src tests package.json tsconfig.json vite.config.ts eslint.config.js .prettierrc
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(ui_format_check PROPERTIES TIMEOUT 120)

# ESLint with the hooks rules; a deliberately partial dependency list carries a
# disable comment that says why.
add_test(NAME ui_lint
  COMMAND ${LUMORA_NODE} node_modules/eslint/bin/eslint.js --max-warnings 0 .
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(ui_lint PROPERTIES TIMEOUT 300)

# The layering check itself, on small trees: it must refuse a circle between
# the UI's folders and name the imports that make it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME ui_layers_check_test
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/layers/check_layers_test.py)
set_tests_properties(ui_layers_check_test PROPERTIES TIMEOUT 60)
