# libFuzzer builds (clang, with the sanitizers): every target gets the fuzzer's
# coverage instrumentation, and the fuzz targets link libFuzzer's main
# (fuzz/CMakeLists.txt). Other builds give the fuzz targets a replay main.
option(LUMORA_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
if(LUMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUMORA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT LUMORA_SANITIZE)
    message(FATAL_ERROR "LUMORA_FUZZ needs LUMORA_SANITIZE=ON")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
