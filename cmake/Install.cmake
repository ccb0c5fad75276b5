# What `cmake --install` puts into the prefix, and the Debian package CPack makes of it
# (scripts/package). Debian keeps games in PREFIX/games and their data in PREFIX/share/games; the
# player finds PREFIX/share/games/ringwire from PREFIX/games/ringwire, whatever the prefix.
set(RINGWIRE_APP_ID com.vexmond.ringwire)
set(RINGWIRE_RELEASE_DATE 2026-12-24)
set(RINGWIRE_LICENSE LicenseRef-proprietary)
# The metainfo's screenshots are the pictures of docs/, where the maker publishes them.
set(RINGWIRE_SCREENSHOTS "https://vexmond.invalid/ringwire/docs" CACHE STRING
  "The address of the folder that serves docs/run.png and docs/help.png")
set(RINGWIRE_MAINTAINER "Vexmond games <games@vexmond.invalid>" CACHE STRING
  "The Debian package's Maintainer line (scripts/package takes it from MAINTAINER)")

install(PROGRAMS $<TARGET_FILE:player> DESTINATION games RENAME ringwire)
# install(PROGRAMS) is not stripped by `--strip` or CPack; the shipped program should be.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/ringwire\")
  endif()")
install(DIRECTORY Resources/ DESTINATION share/games/ringwire)
install(FILES share/applications/${RINGWIRE_APP_ID}.desktop DESTINATION share/applications)
install(DIRECTORY share/icons/ DESTINATION share/icons)
configure_file(share/metainfo/${RINGWIRE_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/share/metainfo/${RINGWIRE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/${RINGWIRE_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Debian wants the manual page and the changelog compressed, without a time stamp. Compressed
# when CMake configures, so an edited manual page configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/share/man/man6/ringwire.6)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/doc)
file(WRITE ${CMAKE_BINARY_DIR}/share/doc/changelog
  "ringwire (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- ${RINGWIRE_MAINTAINER}  Thu, 24 Dec 2026 12:00:00 +0000\n")
foreach(f share/man/man6/ringwire.6 ${CMAKE_BINARY_DIR}/share/doc/changelog)
  get_filename_component(name ${f} NAME)
  execute_process(COMMAND gzip -9nc ${f} OUTPUT_FILE ${CMAKE_BINARY_DIR}/share/doc/${name}.gz
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/share/doc/ringwire.6.gz DESTINATION share/man/man6)
install(FILES share/doc/ringwire/copyright ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
  DESTINATION share/doc/ringwire)

# `cmake --install` copies what is built; it does not build everything first (the tests, tools).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringwire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-touch arcade game: keep the ring threaded on the wire")
set(CPACK_PACKAGE_DESCRIPTION "A wire scrolls in from the right while the ring stays in the middle of the
screen, falls, and jumps up at each tap. The ring must not touch the wire;
the score is the distance covered.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RINGWIRE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime packages of the libraries the player links (libsdl2-2.0-0 and friends), as
# dpkg-shlibdeps names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
