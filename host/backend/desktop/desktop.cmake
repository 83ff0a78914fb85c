# Desktop backend: SDL2 window and events, GL ES 2 renderer, OpenAL sound, libcurl HTTP,
# libspng/libjpeg-turbo pictures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LK_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LK_GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(LK_EGL IMPORTED_TARGET egl)
pkg_check_modules(LK_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(LK_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LK_SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(LK_JPEG REQUIRED IMPORTED_TARGET libjpeg)

# Picture decoding (also used by tools and fuzz targets).
latchkey_glob(LK_IMAGE_SOURCES host/io/image)
latchkey_library(latchkey_image "${LK_IMAGE_SOURCES}")
target_link_libraries(latchkey_image ${LK_LINK_KIND} latchkey_host PkgConfig::LK_SPNG PkgConfig::LK_JPEG)

latchkey_glob(LK_DESKTOP_SOURCES host/backend/desktop host/render/gl host/audio/openal host/io/curl)
latchkey_library(latchkey_desktop "${LK_DESKTOP_SOURCES}")
target_link_libraries(latchkey_desktop ${LK_LINK_KIND} latchkey_host latchkey_image
  PkgConfig::LK_SDL2 PkgConfig::LK_GLES2 PkgConfig::LK_OPENAL PkgConfig::LK_CURL)
if(LK_EGL_FOUND)
  target_link_libraries(latchkey_desktop ${LK_LINK_KIND} PkgConfig::LK_EGL)
endif()
