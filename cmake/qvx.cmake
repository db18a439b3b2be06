# SPDX-License-Identifier: GPL-3.0-or-later
# qvx_library(NAME DIRS dir... [FILES file...] [EXCLUDE regex] DEPS target... [SEES path...])
# One static library per layer or module; every .cpp below the listed folders
# (and each listed file) belongs to it.
#
# SEES names what the library may include besides its own folders: folders
# (every header below them) and single headers, relative to the source root.
# The compiler is given only those headers (links under build/layers/NAME),
# so an include that goes the wrong way does not compile. Without SEES the
# library sees the whole tree (the tools, the top layer).
function(qvx_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;FILES;DEPS;SEES" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC
    QVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QVX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_SEES)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    return()
  endif()
  set(tree ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${tree})  # links to files only: the sources stay untouched
  set(headers)
  foreach(path IN LISTS ARG_DIRS ARG_SEES)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${path})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
        ${CMAKE_SOURCE_DIR}/${path}/*.h)
      list(APPEND headers ${found})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${path})
      list(APPEND headers ${path})
    else()
      message(FATAL_ERROR "${name} SEES ${path}, which does not exist")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  foreach(h IN LISTS headers)
    get_filename_component(dir ${tree}/${h} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${h} ${tree}/${h} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PRIVATE ${tree})
endfunction()
