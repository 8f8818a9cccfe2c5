cmake_minimum_required(VERSION 3.25)
# Holds every folder below ROOT to the layers it declared (the TABLE that
# cmake/VelkLayer.cmake writes): a file may include the headers of its own folder and
# of the layers its folder reaches through DEPENDS, directly or further down; only a
# layer declared with QT may include Qt; in a PORTABLE layer, system headers and the
# system's paths appear only in files named for their platform (_posix, _windows).
# Every folder with sources must be a layer.
#
#   cmake -DROOT=<src folder> -DTABLE=<layer table> -P CheckLayers.cmake
if(NOT ROOT OR NOT TABLE)
  message(FATAL_ERROR "usage: cmake -DROOT=<src folder> -DTABLE=<layer table> "
                      "-P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${TABLE})

set(faults)

# The layers each layer reaches through its DEPENDS and theirs.
foreach(layer IN LISTS VELK_LAYERS)
  set(reach_${layer})
  set(todo ${VELK_LAYER_${layer}_DEPENDS})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach_${layer})
      list(APPEND reach_${layer} ${next})
      list(APPEND todo ${VELK_LAYER_${next}_DEPENDS})
    endif()
  endwhile()
  if(layer IN_LIST reach_${layer})
    list(APPEND faults "${layer} depends on itself through ${VELK_LAYER_${layer}_DEPENDS}")
  endif()
endforeach()

# Headers and paths of one system, which a portable layer keeps to the files named
# for their platform.
set(system_headers "^(unistd|dlfcn|fcntl|poll|io|windows|termios|signal|sys/.*)\\.h$")
set(system_paths "\"/(proc|dev)/")

# The fault of one line of `file` in folder `layer`, if any: an #include line, or a
# line naming a path of the system.
function(check_line layer file line)
  set(fault)
  get_filename_component(name ${file} NAME_WE)
  set(platform_file OFF)
  if(name MATCHES "_(posix|windows)$")
    set(platform_file ON)
  endif()
  if(line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
    set(bracket "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    if(header MATCHES "(^|/)\\.\\./")
      set(fault "includes \"${header}\" by a relative path; name the folder instead")
    elseif(bracket STREQUAL "<" AND header MATCHES "^Q" AND NOT layer IN_LIST VELK_LAYERS_WITH_QT)
      set(fault "includes <${header}>, but ${layer} is not declared with QT")
    elseif(bracket STREQUAL "<" AND header MATCHES "${system_headers}" AND NOT platform_file
           AND layer IN_LIST VELK_PORTABLE_LAYERS)
      set(fault "includes <${header}> outside a file named for its platform (_posix, _windows)")
    elseif(header MATCHES "^([^/]+)/")
      # Only a folder of ROOT is a layer: <sys/stat.h> and "gsl/gsl_errno.h" are not.
      set(used "${CMAKE_MATCH_1}")
      if(IS_DIRECTORY ${ROOT}/${used} AND NOT used STREQUAL layer
         AND NOT used IN_LIST VELK_LAYERS_NOT_BUILT AND NOT used IN_LIST reach_${layer})
        set(fault "includes \"${header}\", but ${layer} does not depend on ${used}")
      endif()
    endif()
  elseif(line MATCHES "${system_paths}" AND NOT line MATCHES "^[ \t]*//" AND NOT platform_file
         AND layer IN_LIST VELK_PORTABLE_LAYERS)
    set(fault "names a path of the system outside a file named for its platform (_posix, _windows)")
  endif()
  if(fault)
    file(RELATIVE_PATH shown ${ROOT}/.. ${file})
    set(faults ${faults} "${shown}: ${fault}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(checked_layers 0)
set(checked_files 0)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder IN_LIST VELK_LAYERS_NOT_BUILT)
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp
                          ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc)
  if(NOT folder IN_LIST VELK_LAYERS)
    if(files)
      file(RELATIVE_PATH shown ${ROOT}/.. ${ROOT}/${folder})
      list(APPEND faults "${shown} is not a layer: declare its targets with velk_add_layer")
    endif()
    continue()
  endif()
  math(EXPR checked_layers "${checked_layers} + 1")
  foreach(file IN LISTS files)
    math(EXPR checked_files "${checked_files} + 1")
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include|${system_paths}")
    foreach(line IN LISTS lines)
      check_line(${folder} ${file} "${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "files that break the rules of their layers:\n  ${shown}")
endif()
message(STATUS "checked ${checked_layers} layers, ${checked_files} files: "
               "each keeps to the rules of its layer")
