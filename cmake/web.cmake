# SPDX-License-Identifier: GPL-3.0-or-later
# The web build (Emscripten): the libraries come from scripts/web-deps.sh,
# built from Debian's source packages into QVX_WEB_DEPS; FluidSynth, the
# resampler, libsndfile and FFmpeg are left out (see docs/web.md).
set(QVX_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH
  "Where scripts/web-deps.sh put the web build's libraries")
if(NOT EXISTS ${QVX_WEB_DEPS}/lib/libimgui.a)
  message(FATAL_ERROR "no web libraries in ${QVX_WEB_DEPS}: run scripts/web-deps.sh first")
endif()

function(qvx_web_library target)
  add_library(${target} INTERFACE IMPORTED)
  set(libs)
  foreach(lib IN LISTS ARGN)
    list(APPEND libs ${QVX_WEB_DEPS}/lib/${lib})
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${QVX_WEB_DEPS}/include;${QVX_WEB_DEPS}/include/libbinio"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
qvx_web_library(ZLIB::ZLIB libz.a)
qvx_web_library(PNG::PNG libpng16.a libz.a)
qvx_web_library(PkgConfig::ADPLUG libadplug.a libbinio.a)
qvx_web_library(PkgConfig::ISO9660 libiso9660.a libcdio.a)
qvx_web_library(PkgConfig::IMGUI libimgui.a)
set_property(TARGET PkgConfig::IMGUI APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  ${QVX_WEB_DEPS}/include/imgui)
# Left out: empty stand-ins, so the libraries' lists stay as they are.
foreach(t fmt::fmt PkgConfig::FLUIDSYNTH PkgConfig::SAMPLERATE PkgConfig::SNDFILE)
  add_library(${t} INTERFACE IMPORTED)
endforeach()
