# Installation and the Debian package: the door in bin, its example files in
# share/tallimar, the manual page in section 1.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tallimar
        USE_SOURCE_PERMISSIONS)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/tallimar-wrapper DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/tallimar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/launch/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/launch)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tallimar")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Tallimar developers <tallimar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Credit-card order door for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A door that a BBS starts for one caller to take one credit-card order,\n\
reading the BBS's drop file (DOOR.SYS, DOOR32.SYS, PCBOARD.SYS, CALLINFO.BBS and more)\n\
and writing it back when the caller returns.")
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
include(CPack)
