# Web backend (Emscripten): WebGL 1 through the shared GL renderer, Emscripten's OpenAL, HTTP
# through the browser's XMLHttpRequest, pictures through the browser's decoder (stb_image for
# packaged ones the first frame did not need), the data folder on IDBFS.
latchkey_glob(LK_WEB_SOURCES host/backend/web host/render/gl host/audio/openal)
# The frame capture has no SDL in it; the web build shares it with the desktop.
list(APPEND LK_WEB_SOURCES ${PROJECT_SOURCE_DIR}/host/backend/desktop/desktop_capture.cpp)
list(FILTER LK_WEB_SOURCES EXCLUDE REGEX "/offscreen_gl\\.cpp$")
add_library(latchkey_web STATIC ${LK_WEB_SOURCES})
target_link_libraries(latchkey_web PUBLIC latchkey_host)
# Libraries the final link needs; the link flags that shape the page live with the program.
target_link_options(latchkey_web INTERFACE -lopenal -lidbfs.js -lGL
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sFORCE_FILESYSTEM=1)
# Decoders the packaged game does not need are left out (see cmake/Latchkey.cmake).
if(NOT LK_WEB_GAME_OGG)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/host/audio/ogg_decode.cpp APPEND PROPERTY COMPILE_DEFINITIONS LK_WITHOUT_OGG)
endif()
if(NOT LK_WEB_GAME_JPEG)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/host/backend/web/web_image.cpp APPEND PROPERTY COMPILE_DEFINITIONS LK_WITHOUT_JPEG)
endif()
# The start-up path stays optimised for speed (the rest of the page for size, see
# cmake/Latchkey.cmake): the scene's JSON parse and loader and the texture uploads. -Oz made them
# a third slower. (The first frame's pictures are decoded by the browser, see web_picture.h.)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  file(GLOB LK_WEB_FAST_SOURCES ${PROJECT_SOURCE_DIR}/host/scene/loader*.cpp)
  list(APPEND LK_WEB_FAST_SOURCES ${PROJECT_SOURCE_DIR}/host/io/json_safe.cpp ${PROJECT_SOURCE_DIR}/host/render/gl/gl_util.cpp)
  set_source_files_properties(${LK_WEB_FAST_SOURCES} PROPERTIES COMPILE_OPTIONS -O2)
endif()
