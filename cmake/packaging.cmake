# The Debian package: the app, the local service and the desktop integration,
# installed under /usr by `make package` (CPack). `cmake --install` uses the same rules.
include(GNUInstallDirs)

set(FERROWIN_APP_ID me.sorrelquint.ferrowin)
set(FERROWIN_RELEASE_DATE 2026-12-15 CACHE STRING "Release date of this version (YYYY-MM-DD)")
set(FERROWIN_DATA_DIR "${CMAKE_SOURCE_DIR}/apps/desktop/data")
set(FERROWIN_PACKAGING_DIR "${CMAKE_BINARY_DIR}/packaging")

# Shipped executables resolve their symbols at start and keep relocations read-only.
foreach(executable ferrowin ferrowin-cloud)
  target_link_options(${executable} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# --- The local service as a systemd user unit, started by its socket ----------
install(TARGETS ferrowin-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(FERROWIN_USER_UNIT_DIR lib/systemd/user)
install(CODE "
  set(FERROWIN_CLOUD_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ferrowin-cloud\")
  configure_file(\"${FERROWIN_DATA_DIR}/systemd/ferrowin-cloud.service.in\"
                 \"${FERROWIN_PACKAGING_DIR}/ferrowin-cloud.service\" @ONLY)
")
install(FILES "${FERROWIN_PACKAGING_DIR}/ferrowin-cloud.service"
              "${FERROWIN_DATA_DIR}/systemd/ferrowin-cloud.socket"
        DESTINATION ${FERROWIN_USER_UNIT_DIR})
# Enabled for every user, as `systemctl --global enable` would: the socket is
# listening from the next login on, and the service starts at the first connection.
file(MAKE_DIRECTORY "${FERROWIN_PACKAGING_DIR}/sockets.target.wants")
file(CREATE_LINK ../ferrowin-cloud.socket
     "${FERROWIN_PACKAGING_DIR}/sockets.target.wants/ferrowin-cloud.socket" SYMBOLIC)
install(FILES "${FERROWIN_PACKAGING_DIR}/sockets.target.wants/ferrowin-cloud.socket"
        DESTINATION ${FERROWIN_USER_UNIT_DIR}/sockets.target.wants)

# --- AppStream metadata ---------------------------------------------------------
configure_file("${FERROWIN_DATA_DIR}/${FERROWIN_APP_ID}.metainfo.xml"
               "${FERROWIN_PACKAGING_DIR}/${FERROWIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${FERROWIN_PACKAGING_DIR}/${FERROWIN_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Manual pages, compressed as Debian wants them ------------------------------
# Their OPTIONS (and ferrowin's ENVIRONMENT) are written from the tables that
# each program's --help prints, by a tool built from the same table.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(FERROWIN_MAN_PAGES)
set(FERROWIN_MAN_WRITER_ferrowin ferrowin_man_page)
set(FERROWIN_MAN_WRITER_ferrowin-cloud ferrowin_cloud_man_page)
foreach(page ferrowin ferrowin-cloud)
  configure_file("${FERROWIN_DATA_DIR}/man/${page}.1.in" "${FERROWIN_PACKAGING_DIR}/man/${page}.1.in"
                 @ONLY)
  add_custom_command(
    OUTPUT "${FERROWIN_PACKAGING_DIR}/man/${page}.1"
    COMMAND ${FERROWIN_MAN_WRITER_${page}} "${FERROWIN_PACKAGING_DIR}/man/${page}.1.in"
            "${FERROWIN_PACKAGING_DIR}/man/${page}.1"
    DEPENDS ${FERROWIN_MAN_WRITER_${page}} "${FERROWIN_PACKAGING_DIR}/man/${page}.1.in"
    VERBATIM)
  add_custom_command(
    OUTPUT "${FERROWIN_PACKAGING_DIR}/man/${page}.1.gz"
    COMMAND "${GZIP_PROGRAM}" -9 -n -f -k "${FERROWIN_PACKAGING_DIR}/man/${page}.1"
    DEPENDS "${FERROWIN_PACKAGING_DIR}/man/${page}.1"
    VERBATIM)
  list(APPEND FERROWIN_MAN_PAGES "${FERROWIN_PACKAGING_DIR}/man/${page}.1.gz")
endforeach()
add_custom_command(
  OUTPUT "${FERROWIN_PACKAGING_DIR}/changelog.gz"
  COMMAND "${GZIP_PROGRAM}" -9 -n -c "${FERROWIN_DATA_DIR}/changelog"
          > "${FERROWIN_PACKAGING_DIR}/changelog.gz"
  DEPENDS "${FERROWIN_DATA_DIR}/changelog")
install(FILES ${FERROWIN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${FERROWIN_PACKAGING_DIR}/changelog.gz" "${FERROWIN_DATA_DIR}/copyright"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ferrowin)

# --- Icons: the scalable one, and PNGs rendered from it for every usual size -----
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(FERROWIN_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png "${FERROWIN_PACKAGING_DIR}/icons/${size}x${size}/${FERROWIN_APP_ID}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${FERROWIN_PACKAGING_DIR}/icons/${size}x${size}"
    COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}"
            "${FERROWIN_DATA_DIR}/icons/${FERROWIN_APP_ID}.svg"
    DEPENDS "${FERROWIN_DATA_DIR}/icons/${FERROWIN_APP_ID}.svg"
    VERBATIM)
  list(APPEND FERROWIN_ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(ferrowin_package_data ALL
  DEPENDS ${FERROWIN_MAN_PAGES} "${FERROWIN_PACKAGING_DIR}/changelog.gz" ${FERROWIN_ICON_PNGS})

# --- CPack: ferrowin_<version>_<arch>.deb ----------------------------------------
# `make package` and `make install` build first; CPack must not rebuild everything
# (tests included) on its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrowin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Sorrel Quint <ferrowin@sorrelquint.me>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar that knows the way")
set(CPACK_PACKAGE_DESCRIPTION
    "Ferrowin is a desktop calendar with day to year views, travel blocks and\n\
leave reminders, a tasks rail, habits, a day log and a weekly review, in\n\
English and Japanese.\n\
.\n\
The package holds the desktop app, the ferrowin:// link handler and the\n\
local cloud service, which a systemd user socket starts on demand.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_THREADS 0)
include(CPack)
