# Installs the build tree into a scratch prefix and checks that a user gets the programs,
# the menu entry and the icon, and nothing meant only for development.
include(GNUInstallDirs)
add_test(NAME packaging_install
  COMMAND ${CMAKE_COMMAND}
          -DBUILD_DIR=${PROJECT_BINARY_DIR}
          -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-tree
          -DCONFIG=$<CONFIG>
          -DBINDIR=${CMAKE_INSTALL_BINDIR}
          -DDATADIR=${CMAKE_INSTALL_DATADIR}
          -DEXPECT_GUI=$<TARGET_EXISTS:velk>
          -DSAMPLE=${CMAKE_CURRENT_SOURCE_DIR}/data/golden/sample-crlf.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/packaging/CheckInstall.cmake)
set_tests_properties(packaging_install PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
