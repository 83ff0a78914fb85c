# Benchmarks that need a GL context (offscreen: surfaceless EGL on Mesa, or a hidden SDL window).
if(LATCHKEY_DESKTOP AND TARGET latchkey_desktop)
  file(GLOB LK_DESKTOP_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/desktop/*.cpp)
  foreach(src ${LK_DESKTOP_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_desktop_${name} ${src})
    target_link_libraries(bench_desktop_${name} PRIVATE latchkey_desktop latchkey_headless benchmark::benchmark)
  endforeach()
endif()
