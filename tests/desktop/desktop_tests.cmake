# Tests of the desktop backend: renderer (under Xvfb or EGL surfaceless), sound, pictures, HTTP.
file(GLOB_RECURSE DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/desktop/*.cpp)
if(DESKTOP_TEST_SOURCES)
  add_executable(latchkey_desktop_tests ${DESKTOP_TEST_SOURCES})
  target_link_libraries(latchkey_desktop_tests PRIVATE latchkey_desktop latchkey_game latchkey_headless GTest::gtest GTest::gtest_main)
  # The program's slow name lookup (io/slow_lookup.cpp) must be the one the loaded libcurl calls.
  target_link_options(latchkey_desktop_tests PRIVATE -Wl,--export-dynamic-symbol=getaddrinfo)
  target_compile_definitions(latchkey_desktop_tests PRIVATE LATCHKEY_TEST_DIR="${PROJECT_SOURCE_DIR}/tests"
    LATCHKEY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET latchkey)
    add_dependencies(latchkey_desktop_tests latchkey)
    target_compile_definitions(latchkey_desktop_tests PRIVATE LATCHKEY_PROGRAM_PATH="$<TARGET_FILE:latchkey>")
  endif()
  if(LATCHKEY_SANITIZE)
    # Mesa and the session bus leak from driver modules they unload at exit; leak checks stay on
    # for the host and game tests.
    gtest_discover_tests(latchkey_desktop_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  else()
    gtest_discover_tests(latchkey_desktop_tests DISCOVERY_TIMEOUT 60)
  endif()
endif()
