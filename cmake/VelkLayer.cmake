# Every folder under src/ is one layer: its targets declare the layers they may use,
# and a test (tests/CheckLayers.cmake, run by ctest as layers_include_only_what_they_depend_on)
# holds the folder's files to that list.
#
#   velk_add_layer(<target> [STATIC | EXECUTABLE | MODULE]
#                  SOURCES <files>...
#                  [DEPENDS <layer targets>...]
#                  [QT <Qt 6 components>...]
#                  [LIBS <other libraries>...]
#                  [PORTABLE])
#
# STATIC (the default) makes a static library, which links its DEPENDS, Qt and LIBS
# publicly; a program (EXECUTABLE) or a loadable module (MODULE) links them
# privately. DEPENDS name only targets made with velk_add_layer, declared before or
# after; QT links Qt6::<component> and is what allows the folder to include Qt.
# PORTABLE holds the folder to the rule that system headers (<unistd.h>, <dlfcn.h>,
# <windows.h>, ...) and the system's paths ("/proc/", "/dev/") appear only in files
# named for their platform: <name>_posix.cpp, <name>_windows.cpp.
# More files are added with target_sources(<target> PRIVATE ...) as usual.
#
# A folder may include the headers of every layer it reaches through DEPENDS,
# directly or through the layers those depend on, since the libraries pass their
# dependencies on. A folder holding several targets (a library and its programs)
# may use what any of them declares.
#
#   velk_layer_depends(<target> <layer targets>...)
#
# Adds dependencies to a layer afterwards, for a part built only when its
# dependency is (the capture window).
#
#   velk_layer_not_built(<folder>)
#
# Records that src/<folder> is not built in this configuration, so that the check
# skips it and the includes of it rather than calling it undeclared.
#
# The table of layers is written to ${VELK_LAYER_TABLE} once the whole project has
# been read.

# Which platform's source files a layer compiles: <name>_windows.cpp or <name>_posix.cpp.
if(WIN32)
  set(VELK_PLATFORM windows)
else()
  set(VELK_PLATFORM posix)
endif()

set(VELK_LAYER_TABLE ${PROJECT_BINARY_DIR}/VelkLayers.cmake)

# The layer's folder below src/, from the folder of the CMakeLists.txt declaring it.
function(_velk_layer_folder out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(relative STREQUAL "" OR relative MATCHES "^\\.\\.")
    message(FATAL_ERROR "velk_add_layer is for the folders below src/, "
                        "not ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(velk_add_layer target)
  cmake_parse_arguments(ARG "STATIC;EXECUTABLE;MODULE;PORTABLE" "" "SOURCES;DEPENDS;QT;LIBS"
                        ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velk_add_layer(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "velk_add_layer(${target}): no SOURCES")
  endif()
  if(ARG_EXECUTABLE)
    add_executable(${target} ${ARG_SOURCES})
    set(scope PRIVATE)
  elseif(ARG_MODULE)
    add_library(${target} MODULE ${ARG_SOURCES})
    set(scope PRIVATE)
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  endif()
  # Headers of another folder are included with the folder's name: "engine/AnalysisState.h".
  target_include_directories(${target} ${scope} ${VELK_SOURCE_ROOT})
  set(qt_targets)
  foreach(component IN LISTS ARG_QT)
    list(APPEND qt_targets Qt6::${component})
  endforeach()
  target_link_libraries(${target} ${scope} ${qt_targets} ${ARG_LIBS} velk_build_options)

  _velk_layer_folder(folder)
  set_property(GLOBAL APPEND PROPERTY VELK_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY VELK_LAYER_FOLDER_${target} ${folder})
  set_property(GLOBAL PROPERTY VELK_LAYER_SCOPE_${target} ${scope})
  if(ARG_QT)
    set_property(GLOBAL APPEND PROPERTY VELK_LAYER_QT_FOLDERS ${folder})
  endif()
  if(ARG_PORTABLE)
    set_property(GLOBAL APPEND PROPERTY VELK_LAYER_PORTABLE_FOLDERS ${folder})
  endif()
  velk_layer_depends(${target} ${ARG_DEPENDS})
endfunction()

function(velk_layer_depends target)
  get_property(scope GLOBAL PROPERTY VELK_LAYER_SCOPE_${target})
  if(NOT scope)
    message(FATAL_ERROR "velk_layer_depends: ${target} was not made with velk_add_layer")
  endif()
  if(ARGN)
    target_link_libraries(${target} ${scope} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VELK_LAYER_DEPENDS_${target} ${ARGN})
  endif()
endfunction()

function(velk_layer_not_built folder)
  set_property(GLOBAL APPEND PROPERTY VELK_LAYERS_NOT_BUILT ${folder})
endfunction()

# Writes each folder's layers it may use, as the check reads them:
#   set(VELK_LAYERS <folder>...)  set(VELK_LAYER_<folder>_DEPENDS <folder>...)
#   set(VELK_LAYERS_WITH_QT <folder>...)  set(VELK_PORTABLE_LAYERS <folder>...)
#   set(VELK_LAYERS_NOT_BUILT <folder>...)
function(_velk_write_layer_table)
  get_property(targets GLOBAL PROPERTY VELK_LAYER_TARGETS)
  set(folders)
  foreach(target IN LISTS targets)
    get_property(folder GLOBAL PROPERTY VELK_LAYER_FOLDER_${target})
    list(APPEND folders ${folder})
    get_property(depends GLOBAL PROPERTY VELK_LAYER_DEPENDS_${target})
    foreach(dependency IN LISTS depends)
      get_property(used GLOBAL PROPERTY VELK_LAYER_FOLDER_${dependency})
      if(NOT used)
        message(FATAL_ERROR "${target} DEPENDS on ${dependency}, which is not a layer "
                            "(made with velk_add_layer); name other libraries in LIBS")
      endif()
      if(NOT used STREQUAL folder)
        list(APPEND uses_${folder} ${used})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(text "# Written by cmake/VelkLayer.cmake: the layers under src/ and what each may use.\n")
  string(APPEND text "set(VELK_LAYERS ${folders})\n")
  foreach(folder IN LISTS folders)
    if(uses_${folder})
      list(REMOVE_DUPLICATES uses_${folder})
    endif()
    string(APPEND text "set(VELK_LAYER_${folder}_DEPENDS ${uses_${folder}})\n")
  endforeach()
  get_property(qt GLOBAL PROPERTY VELK_LAYER_QT_FOLDERS)
  get_property(portable GLOBAL PROPERTY VELK_LAYER_PORTABLE_FOLDERS)
  get_property(not_built GLOBAL PROPERTY VELK_LAYERS_NOT_BUILT)
  foreach(list_name qt portable)
    if(${list_name})
      list(REMOVE_DUPLICATES ${list_name})
    endif()
  endforeach()
  string(APPEND text "set(VELK_LAYERS_WITH_QT ${qt})\n")
  string(APPEND text "set(VELK_PORTABLE_LAYERS ${portable})\n")
  string(APPEND text "set(VELK_LAYERS_NOT_BUILT ${not_built})\n")
  file(WRITE ${VELK_LAYER_TABLE} "${text}")
endfunction()

# Once every folder has declared its targets.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _velk_write_layer_table)
