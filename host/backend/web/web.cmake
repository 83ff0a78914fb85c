# Web backend (Emscripten): WebGL 1 through the shared GL renderer, Emscripten's OpenAL, HTTP
# through emscripten_fetch, packaged pictures through stb_image and downloaded ones through the
# browser's decoder, the data folder on IDBFS.
latchkey_glob(LK_WEB_SOURCES host/backend/web host/render/gl host/audio/openal)
# The frame capture has no SDL in it; the web build shares it with the desktop.
list(APPEND LK_WEB_SOURCES ${PROJECT_SOURCE_DIR}/host/backend/desktop/desktop_capture.cpp)
list(FILTER LK_WEB_SOURCES EXCLUDE REGEX "/offscreen_gl\\.cpp$")
add_library(latchkey_web STATIC ${LK_WEB_SOURCES})
target_link_libraries(latchkey_web PUBLIC latchkey_host)
# Libraries the final link needs; the link flags that shape the page live with the program.
target_link_options(latchkey_web INTERFACE -sFETCH=1 -lopenal -lidbfs.js -lGL
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sFORCE_FILESYSTEM=1)
