# The desktop program `latchkey`: plays a game, and offers the `check` and `playthrough` tools.
if(LATCHKEY_DESKTOP)
  latchkey_glob(LK_APP_SOURCES app/desktop)
  if(LK_APP_SOURCES)
    add_executable(latchkey ${LK_APP_SOURCES})
    target_link_libraries(latchkey PRIVATE latchkey_desktop latchkey_game latchkey_headless)
    target_compile_definitions(latchkey PRIVATE LATCHKEY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endif()
