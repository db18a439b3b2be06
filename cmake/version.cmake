# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT (a C++ header with QVX_VERSION) from the project's version VERSION
# and, in a git checkout at SRC, the git description of the commit. Run at
# every build; the file is rewritten only when the text changes.
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SRC}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" describe --tags --always --dirty
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND described)
    set(text "${VERSION} (git ${described})")
  endif()
endif()
set(content "// Made by cmake/version.cmake at build time.\n#pragma once\n#define QVX_VERSION \"${text}\"\n#define QVX_PROJECT_VERSION \"${VERSION}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
