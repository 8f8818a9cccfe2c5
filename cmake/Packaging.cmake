# Installation and the Debian package: the two programs, the menu entry, the icon and the
# README. Test, benchmark and log-generator binaries stay out on purpose: they are for
# working on VELK, not for using it.
include(GNUInstallDirs)

set(_velk_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS velk-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The windows are only built when Qt 6 was found; a terminal-only install is still useful.
if(TARGET velk)
  install(TARGETS velk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The menu entry and icon go in even without the windows, so every install tree has the same
# layout; the entry's TryExec hides it from menus when velk is absent.
install(FILES ${_velk_packaging_dir}/velk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_velk_packaging_dir}/velk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Rendered once from velk.svg and kept in the tree, so building needs no SVG renderer;
# some panels and docks still ask for a fixed-size bitmap.
install(FILES ${_velk_packaging_dir}/velk.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELK developers")
set(CPACK_PACKAGE_CONTACT "VELK developers <velk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analysis of cosmic-ray muon detector logs")
# Debian wants the programs under /usr, whatever CMAKE_INSTALL_PREFIX a developer uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME velk)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VELK developers <velk@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above becomes the first line; CPack indents the rest and marks the blank line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"VELK reads the serial log of a four-channel cosmic-ray muon detector board,
takes the board setup from its header lines, decodes and validates the data
lines and groups them into events. It writes an events file and a
muon-lifetime-candidates file, shows the run's statistics and steps through
the log line by line.

The package holds the desktop program (velk), the command-line tool for
scripts and servers (velk-batch) and the recorder of the board's serial
output (velk-capture).")
# Runtime library packages (Qt 6, the C++ runtime, ...) are read off the binaries
# themselves, so the list follows whatever the programs actually link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
