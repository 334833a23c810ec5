# What `cmake --install` puts on a system: the program, its desktop entry (named
# after the application's identifier, which is the window's application id),
# its icons in the hicolor theme, drawn from the brand SVG at build time, and its
# AppStream metainfo. Also the program's copyright and changelog for the package.
include(GNUInstallDirs)

set(LUMORA_APP_ID app.lumora.messenger)
set(LUMORA_PRODUCT_NAME "Лумора")
set(LUMORA_HOMEPAGE "https://lumora.app")
# GTK names the X11 window's class after the program (res_class "Lumora"); on
# Wayland the application id is the identifier, which names the desktop entry.
set(LUMORA_WM_CLASS Lumora)

set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.lumora.messenger.desktop.in
               ${packaging_out}/${LUMORA_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.lumora.messenger.metainfo.xml.in
               ${packaging_out}/${LUMORA_APP_ID}.metainfo.xml @ONLY)

# Icons: every hicolor size a desktop asks for, the doubled 128 px one, and the SVG.
find_program(LUMORA_RSVG_CONVERT rsvg-convert REQUIRED)
set(brand_svg ${PROJECT_SOURCE_DIR}/ui/src/brand/bear_icon.svg)
set(icon_outputs)
foreach(size 16 22 24 32 48 64 128 256 512 128@2)
  string(REGEX REPLACE "@2$" "" pixels ${size})
  if(size MATCHES "@2$")
    math(EXPR pixels "${pixels} * 2")
  endif()
  string(REGEX REPLACE "^([0-9]+)" "\\1x\\1" folder ${size})
  set(png ${packaging_out}/icons/hicolor/${folder}/apps/${LUMORA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/hicolor/${folder}/apps
    COMMAND ${LUMORA_RSVG_CONVERT} --width ${pixels} --height ${pixels} --keep-aspect-ratio
            --output ${png} ${brand_svg}
    DEPENDS ${brand_svg}
    COMMENT "Drawing the ${folder} icon"
    VERBATIM)
  list(APPEND icon_outputs ${png})
endforeach()
add_custom_target(lumora_icons ALL DEPENDS ${icon_outputs})

install(TARGETS lumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_out}/${LUMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${LUMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${packaging_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${brand_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LUMORA_APP_ID}.svg)

# The package's documents: Debian wants the copyright and a compressed changelog,
# whose entry names this version and release date.
set(LUMORA_MAINTAINER "Lumora <packages@lumora.app>")
execute_process(COMMAND date -u -R -d "${LUMORA_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE LUMORA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
set(changelog_gz ${packaging_out}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND gzip -9 -n -c ${packaging_out}/changelog > ${changelog_gz}
  DEPENDS ${packaging_out}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(lumora_package_documents ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
