# Programs that load WebKit keep their C++ symbols to themselves. JavaScriptCore
# carries its own copies of the standard library's inline code (a shared_ptr's
# release among them); a program that exports its copies binds JavaScriptCore to
# them, and in the sanitizer build those copies check the type of JavaScriptCore's
# objects, which they do not know, and abort. Hidden visibility covers the
# program's own names; the standard library declares its names visible, so the
# version script keeps them out of the program's dynamic symbols.
function(lumora_keep_symbols_from_webkit target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/webkit_program_symbols.map)
  endif()
endfunction()
