# The asset tests compress their fixtures with the brotli encoder.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
target_link_libraries(${program} PRIVATE PkgConfig::BROTLIENC)
