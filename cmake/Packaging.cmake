# The Debian package, made by CPack from the install rules (`cpack -G DEB` in a
# build folder). Its Depends come from dpkg-shlibdeps; what the program loads at
# run time, which no link shows, is named here: the tray library (dlopen), the
# GStreamer plug-ins the call engine builds its pipelines from, and a Secret
# Service provider for the key ring.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Lumora)
set(CPACK_PACKAGE_CONTACT "${LUMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "end-to-end-encrypted messenger")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMORA_HOMEPAGE})
# The synopsis is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumora is a desktop messenger whose chats and calls are encrypted on the
devices of the people talking. It keeps its keys in the desktop key ring
and its history in an encrypted database.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libayatana-appindicator3-1, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-nice")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The static SQLCipher is on purpose (the web view loads the plain SQLite too).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lumora)

# A package for people names the real service: one whose endpoints are loopback
# addresses (the devserver of tests and `make run`) is refused unless asked for
# with `cpack -D CPACK_LUMORA_ALLOW_LOOPBACK=ON` (or the cache option).
option(LUMORA_ALLOW_LOOPBACK_PACKAGE "Allow a package whose service endpoints are loopback" OFF)
set(CPACK_LUMORA_ALLOW_LOOPBACK ${LUMORA_ALLOW_LOOPBACK_PACKAGE})
set(CPACK_LUMORA_ENDPOINTS ${LUMORA_REST_BASE} ${LUMORA_WS_URL} ${LUMORA_UPDATE_MANIFEST_URL})
# Read by cpack before it installs or packs anything.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/RefuseLoopbackPackage.cmake)

include(CPack)
