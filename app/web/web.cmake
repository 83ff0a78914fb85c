# The web page: engine.js + engine.wasm + engine.data (the game and the default font), and the
# host page copied beside them into ${CMAKE_BINARY_DIR}/site.
set(LK_SITE_DIR ${CMAKE_BINARY_DIR}/site)
# The shipped game. The page compiles the game library only: no tools, no desktop samples.
set(LK_WEB_GAME ${LATCHKEY_WEB_GAME})  # cmake/Latchkey.cmake
set(LK_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${LK_WEB_FONT})
  message(FATAL_ERROR "${LK_WEB_FONT} is missing: install fonts-dejavu-core")
endif()
# The page's copy of the default font keeps every glyph, metric and kerning pair the engine's
# rasteriser reads, without the hinting programs and layout tables it never reads: a quarter less
# to download. Debian's python3 has fontTools (python3-fonttools); without it the font ships whole.
set(LK_WEB_FONT_PACKED ${CMAKE_CURRENT_BINARY_DIR}/web_font.ttf)
find_program(LK_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(lk_fonttools_missing 1)
if(LK_PYTHON3)
  execute_process(COMMAND ${LK_PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE lk_fonttools_missing
    OUTPUT_QUIET ERROR_QUIET)
endif()
if(lk_fonttools_missing)
  message(WARNING "python3-fonttools is missing: the web page ships the whole default font")
  add_custom_command(OUTPUT ${LK_WEB_FONT_PACKED}
    COMMAND ${CMAKE_COMMAND} -E copy ${LK_WEB_FONT} ${LK_WEB_FONT_PACKED}
    DEPENDS ${LK_WEB_FONT} VERBATIM)
else()
  add_custom_command(OUTPUT ${LK_WEB_FONT_PACKED}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${LK_PYTHON3} -m fontTools.subset ${LK_WEB_FONT}
      --glyphs=* --unicodes=* --no-hinting --legacy-kern --layout-features= --drop-tables+=GPOS,GSUB,GDEF,MATH,FFTM
      --output-file=${LK_WEB_FONT_PACKED}
    DEPENDS ${LK_WEB_FONT} VERBATIM)
endif()
add_custom_target(latchkey_web_font DEPENDS ${LK_WEB_FONT_PACKED})
file(GLOB_RECURSE LK_WEB_GAME_FILES CONFIGURE_DEPENDS ${LK_WEB_GAME}/*)
file(GLOB LK_WEB_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.js
  ${PROJECT_SOURCE_DIR}/web/*.css)

latchkey_glob(LK_WEB_APP_SOURCES app/web)
add_executable(latchkey_web_page ${LK_WEB_APP_SOURCES})
target_link_libraries(latchkey_web_page PRIVATE latchkey_web latchkey_game latchkey_host)
set_target_properties(latchkey_web_page PROPERTIES OUTPUT_NAME engine SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${LK_SITE_DIR})
set(LK_WEB_EXPORTS _main,_page_call,_lk_web_storage_ready,_lk_test_frame_count,_lk_test_node_active,_lk_test_node_text,_lk_test_page_domain,_lk_test_node_screen,_lk_test_game_domain,_lk_test_page_call_delivered,_lk_test_write_data,_lk_test_read_data,_lk_test_page_function,_lk_test_open_url,_lk_test_http_get,_lk_test_http_result,_lk_test_request_probe,_lk_test_probe_result,_lk_web_picture_decoded,_lk_web_pictures_predecoded,_lk_web_http_progress,_lk_web_http_done,_lk_test_remote_picture,_lk_test_picture_result,_lk_test_node_picture,_lk_test_show_completion,_lk_test_read_ad_controller,_lk_test_ad_json,_lk_test_ad_gd_websites,_lk_test_focused,_lk_test_clock_time,_malloc,_free)
target_link_options(latchkey_web_page PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  # Download size: the small allocator, no JavaScript the page does not use (errno, eval, the
  # fetch cache, GL emulation and error tracking, Module options other than the page's), and
  # binaryen optimising until nothing shrinks any more.
  -sMALLOC=emmalloc -sSUPPORT_ERRNO=0 -sDYNAMIC_EXECUTION=0 -sSUPPORT_LONGJMP=0
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_TRACK_ERRORS=0 -sGL_EXTENSIONS_IN_PREFIXED_FORMAT=0
  -sGL_EMULATE_GLES_VERSION_STRING_FORMAT=0 -sGL_POOL_TEMP_BUFFERS=0 -sGL_WORKAROUND_SAFARI_GETCONTEXT_BUG=0
  -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0 -sTEXTDECODER=2
  # Browsers of 2020 on (WebGL 1, createImageBitmap, TextDecoder): no polyfills for older ones.
  -sMIN_CHROME_VERSION=85 -sMIN_FIREFOX_VERSION=79 -sMIN_SAFARI_VERSION=140000 -sMIN_EDGE_VERSION=85
  "-sINCOMING_MODULE_JS_API=[canvas,print,printErr,setStatus,preRun,postRun,noImageDecoding,noAudioDecoding,monitorRunDependencies]"
  -sBINARYEN_IGNORE_IMPLICIT_TRAPS=1 -sBINARYEN_EXTRA_PASSES=--converge
  # The symbol map names the module's functions for crash reports (moved out of the site below);
  # writing it also leaves the module about 2 KiB smaller gzipped.
  --emit-symbol-map
  "-sEXPORTED_FUNCTIONS=[${LK_WEB_EXPORTS}]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,ccall,UTF8ToString]"
  "SHELL:--preload-file ${LK_WEB_GAME}@/game"
  # The art sources are for makers; the game loads the rendered pictures.
  "SHELL:--exclude-file */art-src"
  "SHELL:--preload-file ${LK_WEB_FONT_PACKED}@${LK_WEB_FONT}")
add_dependencies(latchkey_web_page latchkey_web_font)
set_property(TARGET latchkey_web_page APPEND PROPERTY LINK_DEPENDS ${LK_WEB_GAME_FILES} ${LK_WEB_FONT_PACKED})
# The symbol map stays in the build folder: the site is what gets served.
add_custom_command(TARGET latchkey_web_page POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rename ${LK_SITE_DIR}/engine.js.symbols ${CMAKE_CURRENT_BINARY_DIR}/engine.js.symbols
  VERBATIM)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  find_program(LK_NODE node REQUIRED)
  # One more binaryen round over the finished module (the link's own rounds leave about 1.5 KiB
  # it can still fold); the features stay the default set, which every listed browser has. This
  # round always inlines functions of up to 7 instructions (-Oz: 2): the module is then about
  # 5 KiB smaller gzipped and has a sixth fewer functions, each of which the browser would
  # otherwise compile on its first call, most of them during the start.
  # The round renumbers the functions, so it writes the symbol map anew from the link's names,
  # which the module carries into it (and not out of it: no -g).
  find_program(LK_WASM_OPT wasm-opt REQUIRED)
  add_custom_command(TARGET latchkey_web_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${LK_NODE} ${PROJECT_SOURCE_DIR}/web/tools/name_module.mjs
      ${LK_SITE_DIR}/engine.wasm ${CMAKE_CURRENT_BINARY_DIR}/engine.js.symbols
    COMMAND ${LK_WASM_OPT} -Oz --always-inline-max-function-size=7 ${LK_SITE_DIR}/engine.wasm -o ${LK_SITE_DIR}/engine.wasm
      --symbolmap=${CMAKE_CURRENT_BINARY_DIR}/engine.js.symbols
    VERBATIM)
  add_custom_command(TARGET latchkey_web_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${LK_NODE} ${PROJECT_SOURCE_DIR}/web/tools/minify_engine.mjs
      ${LK_SITE_DIR}/engine.js
    VERBATIM)
endif()
# The host page's files are copied on their own, so a change to one reaches the site without
# linking the engine again.
set(LK_WEB_PAGE_OUTPUTS)
foreach(page_file ${LK_WEB_PAGE_FILES})
  get_filename_component(page_name ${page_file} NAME)
  add_custom_command(OUTPUT ${LK_SITE_DIR}/${page_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_file} ${LK_SITE_DIR}/${page_name}
    DEPENDS ${page_file} VERBATIM)
  list(APPEND LK_WEB_PAGE_OUTPUTS ${LK_SITE_DIR}/${page_name})
endforeach()
add_custom_target(latchkey_web_site ALL DEPENDS ${LK_WEB_PAGE_OUTPUTS})
