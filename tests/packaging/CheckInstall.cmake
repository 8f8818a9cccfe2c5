# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DDATADIR=share -DEXPECT_GUI=0|1
#       [-DCONFIG=...] -P CheckInstall.cmake
# Installs BUILD_DIR into PREFIX and fails if anything a user needs is missing.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR PREFIX BINDIR DATADIR EXPECT_GUI)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckInstall.cmake needs -D${var}=...")
  endif()
endforeach()

# Start empty: files left by an earlier run must not make this one pass.
file(REMOVE_RECURSE "${PREFIX}")

set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(problems)
macro(require path)
  if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
    list(APPEND problems "missing ${path}")
  endif()
endmacro()

set(programs velk-batch)
if(EXPECT_GUI)
  list(APPEND programs velk)
endif()
if(EXPECT_CAPTURE)
  list(APPEND programs velk-capture)
endif()
foreach(program IN LISTS programs)
  require("${BINDIR}/${program}")
endforeach()
set(desktop "${DATADIR}/applications/velk.desktop")
set(icon "${DATADIR}/icons/hicolor/scalable/apps/velk.svg")
require("${desktop}")
require("${icon}")
require("${DATADIR}/icons/hicolor/64x64/apps/velk.png")

# Only the two programs belong in bin: test, benchmark and log-generator binaries are for
# working on VELK.
file(GLOB installed_programs RELATIVE "${PREFIX}/${BINDIR}" "${PREFIX}/${BINDIR}/*")
foreach(program IN LISTS installed_programs)
  if(NOT program IN_LIST programs)
    list(APPEND problems "unexpected ${BINDIR}/${program}")
  endif()
endforeach()

# The menu entry must start velk and name the icon that was installed with it.
if(EXISTS "${PREFIX}/${desktop}")
  file(STRINGS "${PREFIX}/${desktop}" entry)
  foreach(line "Exec=velk %f" "Icon=velk" "Type=Application")
    if(NOT line IN_LIST entry)
      list(APPEND problems "${desktop} has no line '${line}'")
    endif()
  endforeach()
endif()
if(EXISTS "${PREFIX}/${icon}")
  file(READ "${PREFIX}/${icon}" svg)
  if(NOT svg MATCHES "<svg[ \n]")
    list(APPEND problems "${icon} is not an SVG image")
  endif()
endif()

# The installed command-line tool has to run, not merely be there.
if(EXISTS "${PREFIX}/${BINDIR}/velk-batch")
  execute_process(COMMAND "${PREFIX}/${BINDIR}/velk-batch" --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output MATCHES "velk-batch")
    list(APPEND problems "installed velk-batch --help failed (${result}): ${output}")
  endif()
endif()

# The installed tool must find the installed plot module: images from a short log.
if(EXPECT_GUI AND SAMPLE AND EXISTS "${PREFIX}/${BINDIR}/velk-batch")
  set(plots "${PREFIX}/plots")
  execute_process(COMMAND "${PREFIX}/${BINDIR}/velk-batch" "${SAMPLE}" --plots "${plots}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(APPEND problems "installed velk-batch --plots failed (${result}): ${output}")
  endif()
  foreach(stem lifetime rate tot)
    if(NOT EXISTS "${plots}/${stem}.png" OR NOT EXISTS "${plots}/${stem}.csv")
      list(APPEND problems "installed velk-batch --plots wrote no ${stem}.png and .csv")
    endif()
  endforeach()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The install tree in ${PREFIX} is wrong:\n  ${text}")
endif()
list(LENGTH installed_programs count)
message(STATUS "Install tree complete: ${count} program(s), menu entry, icons")
