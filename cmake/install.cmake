# Installation and the Debian package: the door and its wrapper in bin, the
# example files in share/tallimar, the manual pages in section 1, and the
# README (with a note of what is installed where), the launch recipes, the
# copyright file and the changelog in the documentation directory. Manual pages and the changelog are installed
# compressed, as Debian's policy asks.

set(TALLIMAR_MAINTAINER "Tallimar developers <tallimar@localhost>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"; a packager sets their own")

# The example drop file of the door's own directory is not installed: a
# sysop who copies the examples would start every caller as the example
# caller. The telnet demo takes its drop file from dropfiles/ instead.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tallimar
        USE_SOURCE_PERMISSIONS
        REGEX "/examples/DOOR\\.SYS$" EXCLUDE
        REGEX "/examples/greeter$" EXCLUDE)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/tallimar-wrapper DESTINATION ${CMAKE_INSTALL_BINDIR})
# The README as installed says first which of the files it names are
# installed where, and that the rest is in the source tree only.
file(READ ${PROJECT_SOURCE_DIR}/README.md TALLIMAR_README)
string(REGEX REPLACE "\n$" "" TALLIMAR_README "${TALLIMAR_README}")  # the template ends the line
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
configure_file(${PROJECT_SOURCE_DIR}/cmake/README.installed.in ${PROJECT_BINARY_DIR}/package/README.md
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/launch/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/launch)

# gzip -9n: the same bytes on every build (no name, no time stamp inside).
set(pkgdir ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${pkgdir}/changelog @ONLY)
set(compressed)
foreach(source docs/tallimar.1 docs/tallimar-wrapper.1 ${pkgdir}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${pkgdir}/${name}.gz
                     COMMAND gzip -9n -c ${path} > ${pkgdir}/${name}.gz
                     DEPENDS ${path} VERBATIM)
  list(APPEND compressed ${pkgdir}/${name}.gz)
endforeach()
add_custom_target(tallimar_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${pkgdir}/tallimar.1.gz ${pkgdir}/tallimar-wrapper.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkgdir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The framework's package for door authors: the library, its headers, the
# CMake and pkg-config files (cmake/gatewright.cmake), the reference and the
# example door, with a copyright file and a changelog of its own.
set(devdoc ${CMAKE_INSTALL_DATADIR}/doc/libgatewright-dev)
set(GATEWRIGHT_PACKAGE libgatewright-dev)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog-dev.in ${pkgdir}/dev/changelog @ONLY)
add_custom_command(OUTPUT ${pkgdir}/dev/changelog.gz
                   COMMAND gzip -9n -c ${pkgdir}/dev/changelog > ${pkgdir}/dev/changelog.gz
                   DEPENDS ${pkgdir}/dev/changelog VERBATIM)
add_custom_target(gatewright_compressed_docs ALL DEPENDS ${pkgdir}/dev/changelog.gz)
install(FILES ${pkgdir}/dev/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/copyright
              ${PROJECT_SOURCE_DIR}/docs/framework.md
        DESTINATION ${devdoc} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/greeter/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gatewright/examples/greeter COMPONENT dev)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tallimar")
set(CPACK_PACKAGE_VERSION "${TALLIMAR_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TALLIMAR_MAINTAINER}")
# One package per component, both from one cpack run.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL door dev)
set(CPACK_DEBIAN_DOOR_PACKAGE_NAME "tallimar")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME "libgatewright-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
# A component's description is its package's synopsis; the Debian one its body.
set(CPACK_COMPONENT_DEV_DESCRIPTION "framework for BBS door programs (static library and headers)")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "Gatewright is the C++20 framework a BBS door program is built on: it reads\n\
the board's drop file and writes it back, talks to the caller over a\n\
serial line, an inherited socket or standard input and output, shows the\n\
sysop's console with its status line and keys, and watches the time limit,\n\
the keyboard time-out and carrier loss. This package holds the static\n\
library, its headers, a CMake package, a pkg-config file, the reference\n\
and an example door.")
set(CPACK_COMPONENT_DOOR_DESCRIPTION "credit-card order door for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "credit-card order door for bulletin-board systems")
set(CPACK_DEBIAN_DOOR_DESCRIPTION
    "A door that a BBS starts for one caller: it takes one credit-card order,\n\
appends it to the order ledger, writes the sysop a notification and hands\n\
the caller back. It reads the BBS's drop file (DOOR.SYS, DOOR32.SYS,\n\
PCBOARD.SYS, CALLINFO.BBS and more) and writes it back with the time used.")
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
# What the documented ways of working use beside the door: age to make the
# sysop's key and to open sealed orders (--unseal reads its keys), socat for
# the telnet demo, s-nail for the mail recipe of the delivery command.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "age, socat, s-nail")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
include(CPack)
