# Where the programs and their desktop files go, and the Debian package.
include(GNUInstallDirs)

set(LINKBUDGET_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/linkbudget)

# Man pages, compressed without timestamps. The command line's page is made
# from its own --help and --version.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man ${PROJECT_BINARY_DIR}/man)
add_custom_command(
  OUTPUT ${man}/linkbudget-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr
          --include=${PROJECT_SOURCE_DIR}/cli/calc/linkbudget-cli.h2m
          --include=${PROJECT_SOURCE_DIR}/packaging/linkbudget-cli.h2m
          "--name=radio link distance from a link budget, for scripts"
          --output=${man}/linkbudget-cli.1 $<TARGET_FILE:linkbudget-cli>
  COMMAND ${GZIP} -n -9 -f ${man}/linkbudget-cli.1
  DEPENDS linkbudget-cli ${PROJECT_SOURCE_DIR}/cli/calc/linkbudget-cli.h2m
          ${PROJECT_SOURCE_DIR}/packaging/linkbudget-cli.h2m
  VERBATIM)
# The window's page is written by hand; the release comes from the project.
configure_file(app/linkbudget.1.in ${man}/linkbudget.1 @ONLY)
add_custom_command(
  OUTPUT ${man}/linkbudget.1.gz
  COMMAND ${GZIP} -n -9 -c ${man}/linkbudget.1 > ${man}/linkbudget.1.gz
  DEPENDS ${man}/linkbudget.1)
set(pages ${man}/linkbudget-cli.1.gz)
if(LINKBUDGET_BUILD_GUI)
  list(APPEND pages ${man}/linkbudget.1.gz)
endif()
add_custom_target(man ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licences as the package's machine-readable copyright file, and the
# changelog Debian policy asks for. A licence text as the copyright format
# wants it: indented, with "." for an empty line.
function(copyright_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  string(REGEX REPLACE " $" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
copyright_text(${PROJECT_SOURCE_DIR}/LICENSE licence)
# The window's built-in Song face is a subset of Noto Serif CJK SC.
copyright_text(${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt ofl)
file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: linkbudget

Files: *
Copyright: 2026 Bluewave RF
License: Expat

Files: resources/fonts/*
Copyright: 2017-2022 Adobe (http://www.adobe.com/)
License: OFL-1.1

License: Expat
 ${licence}

License: OFL-1.1
 ${ofl}")
# The view's page bundles OpenLayers and what it imports: their licences,
# written out of web/node_modules into web/copyright when the lock file
# changes them.
if(LINKBUDGET_BUILD_VIEW_PAGE)
  file(READ ${PROJECT_SOURCE_DIR}/web/copyright page_licences)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/web/copyright)
  file(APPEND ${PROJECT_BINARY_DIR}/doc/copyright "\n\n${page_licences}")
endif()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP} -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/changelog
          > ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${LINKBUDGET_DOC_DIR})

install(TARGETS linkbudget-cli)
if(LINKBUDGET_CLI_PLOT)
  install(TARGETS linkbudget-plot LIBRARY DESTINATION ${LINKBUDGET_MODULE_DIR})
endif()
# GDAL and GeographicLib come in through the shared-library scan of these
# modules.
install(TARGETS linkbudget-path linkbudget-coverage linkbudget-antenna
        linkbudget-view
        LIBRARY DESTINATION ${LINKBUDGET_MODULE_DIR})
if(LINKBUDGET_BUILD_GUI)
  install(TARGETS linkbudget)
  install(FILES app/${LINKBUDGET_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES app/${LINKBUDGET_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES resources/icons/${LINKBUDGET_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES resources/icons/${LINKBUDGET_APP_ID}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${LINKBUDGET_APP_ID}.png)
  endforeach()
endif()

# cmake --build <folder> --target package: linkbudget_<version>_<arch>.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linkbudget)
set(CPACK_PACKAGE_VERSION ${LINKBUDGET_RELEASE})
set(CPACK_PACKAGE_CONTACT "Bluewave RF <linkbudget@example.com>")
set(CPACK_PACKAGE_VENDOR "Bluewave RF")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "radio link distance from a link budget")
set(CPACK_PACKAGE_DESCRIPTION
    "An RF engineer types six figures of a radio link (transmit power,
receive sensitivity, frequency, environment loss, two antenna gains) and
reads the free-space distance and the estimated real distance in whole
metres. The package holds the calculator window, which speaks Simplified
Chinese and English, and linkbudget-cli, which gives the same results to
scripts with sweeps, CSV and JSON output, fade-margin verdicts and plots,
and answers whether a link between two sites works over terrain from
elevation data (earth curvature, Fresnel clearance, diffraction), and
maps the coverage of a site or a network as GeoTIFF, PNG, KMZ and
GeoJSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# The shared-library scan finds the rest; Qt's X and off-screen platforms
# come with libqt6gui6. Loaded at run time, so the scan cannot see them:
# the Latin faces the window's design asks for (its Song face is built
# in), and Qt's Wayland platform for a desktop without X.
# DejaVu Sans also sets the coverage picture's text, found by cairo through
# fontconfig when the picture is drawn.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
if(LINKBUDGET_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, fonts-dejavu-core")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
endif()
include(CPack)
