# The Linux desk package: `cpack -G DEB` in a Release build makes tambelio_<version>_<arch>.deb
# with the program, its app module, the menu entry, the icon and the AppStream metadata.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr (as scripts/deb_test.sh and Debian's tools do): the
# module then goes to the multiarch folder, /usr/lib/<triplet>/tambelio.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(GNUInstallDirs)

set(TAMBELIO_APP_ID "io.github.tambelio.Tambelio")
set(TAMBELIO_PACKAGE_MAINTAINER "Équipe TAMBELIO <maintainers@tambelio.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

install(TARGETS tambelio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The host looks for it there, from its own folder (host/CMakeLists.txt bakes in the same path).
install(TARGETS app LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tambelio)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/tambelio.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo/tambelio_logo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps RENAME tambelio.png)

# The release date of the metainfo: the day of the build, or SOURCE_DATE_EPOCH's when set.
string(TIMESTAMP TAMBELIO_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tambelio.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/packaging/${TAMBELIO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TAMBELIO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tambelio")
set(CPACK_PACKAGE_VENDOR "TAMBELIO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAMBELIO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gestion de parkings payants (entrées, tickets, sorties, recettes)")
set(CPACK_PACKAGE_DESCRIPTION
    "TAMBELIO tient les parkings payants de motos, voitures, tricycles et vélos :
chaque entrée avec sa plaque et les casques gardés, un ticket à QR code imprimé
sur une imprimante thermique (file CUPS ou port série), la sortie en un scan,
l'historique, les recettes du jour et leurs exports PDF et XLSX.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Depends: from the libraries the program and its module link to (dpkg-shlibdeps); the Qt
# plug-ins it needs (xcb platform, TLS) come with libqt6gui6 and libqt6network6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_STRIP_FILES ON)
include(CPack)
