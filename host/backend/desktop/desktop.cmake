# Desktop backend: SDL2 window and events, GL ES 2 renderer, OpenAL sound, libcurl HTTP,
# libspng/libjpeg-turbo pictures.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LK_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LK_GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(LK_EGL IMPORTED_TARGET egl)
# OpenAL and libcurl: their headers only; the libraries are opened when first needed
# (host/audio/openal/openal_library.h, host/io/curl/curl_library.h).
pkg_check_modules(LK_OPENAL REQUIRED openal)
pkg_check_modules(LK_CURL REQUIRED libcurl)
pkg_check_modules(LK_SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(LK_JPEG REQUIRED IMPORTED_TARGET libjpeg)

# Picture decoding (also used by tools and fuzz targets).
latchkey_glob(LK_IMAGE_SOURCES host/io/image)
latchkey_library(latchkey_image "${LK_IMAGE_SOURCES}")
target_link_libraries(latchkey_image ${LK_LINK_KIND} latchkey_host PkgConfig::LK_SPNG PkgConfig::LK_JPEG Threads::Threads)

latchkey_glob(LK_DESKTOP_SOURCES host/backend/desktop host/render/gl host/audio/openal host/io/curl)
latchkey_library(latchkey_desktop "${LK_DESKTOP_SOURCES}")
target_link_libraries(latchkey_desktop ${LK_LINK_KIND} latchkey_host latchkey_image
  PkgConfig::LK_SDL2 PkgConfig::LK_GLES2 ${CMAKE_DL_LIBS} Threads::Threads)
target_include_directories(latchkey_desktop SYSTEM ${LK_LINK_KIND} ${LK_OPENAL_INCLUDE_DIRS} ${LK_CURL_INCLUDE_DIRS})
if(LK_EGL_FOUND)
  target_link_libraries(latchkey_desktop ${LK_LINK_KIND} PkgConfig::LK_EGL)
endif()
