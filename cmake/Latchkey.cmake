# Shared compile settings for every Latchkey target.
add_library(latchkey_options INTERFACE)
target_include_directories(latchkey_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(latchkey_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers>)
if(LATCHKEY_WERROR)
  target_compile_options(latchkey_options INTERFACE -Werror)
endif()
if(LATCHKEY_SANITIZE)
  target_compile_options(latchkey_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(latchkey_options INTERFACE -fsanitize=address,undefined)
endif()

# Header-only third-party libraries. The web build reaches them through a folder of symlinks so
# that -I/usr/include (the host's libc headers) never enters an Emscripten compile.
set(LATCHKEY_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${LATCHKEY_THIRD_PARTY_INCLUDE})
foreach(lib nlohmann stb)
  if(NOT EXISTS ${LATCHKEY_THIRD_PARTY_INCLUDE}/${lib})
    if(EXISTS /usr/include/${lib})
      file(CREATE_LINK /usr/include/${lib} ${LATCHKEY_THIRD_PARTY_INCLUDE}/${lib} SYMBOLIC)
    else()
      message(FATAL_ERROR "/usr/include/${lib} is missing: install nlohmann-json3-dev and libstb-dev")
    endif()
  endif()
endforeach()
target_include_directories(latchkey_options SYSTEM INTERFACE ${LATCHKEY_THIRD_PARTY_INCLUDE})
if(EMSCRIPTEN)
  # The game the page packages (one per build), and which decoders its files need.
  set(LATCHKEY_WEB_GAME ${PROJECT_SOURCE_DIR}/games/demo CACHE PATH "The game folder the web page packages")
  file(GLOB_RECURSE LK_WEB_GAME_OGG CONFIGURE_DEPENDS ${LATCHKEY_WEB_GAME}/*.ogg)
  file(GLOB_RECURSE LK_WEB_GAME_JPEG CONFIGURE_DEPENDS ${LATCHKEY_WEB_GAME}/*.jpg ${LATCHKEY_WEB_GAME}/*.jpeg)
  target_compile_definitions(latchkey_options INTERFACE JSON_NOEXCEPTION=1)
  # No exceptions and no run-time type information: the code uses neither (behaviours carry a
  # type tag of their own), and the page saves the type names of every class and callback.
  target_compile_options(latchkey_options INTERFACE -fno-exceptions -fno-rtti)
  # The page is downloaded before it runs: its release build is optimised for size, across all
  # files at link time (about a quarter less to download than -O3).
  target_compile_options(latchkey_options INTERFACE $<$<CONFIG:Release>:-Oz -flto>)
  target_link_options(latchkey_options INTERFACE $<$<CONFIG:Release>:-Oz -flto>)
endif()

# latchkey_glob(VAR dir...) collects the .cpp files directly inside each folder.
function(latchkey_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# latchkey_library(name "sources"): a static library, or an interface library while a folder is
# still empty (sets LK_LINK_KIND to the matching target_link_libraries keyword).
macro(latchkey_library name sources)
  if("${sources}" STREQUAL "")
    add_library(${name} INTERFACE)
    set(LK_LINK_KIND INTERFACE)
  else()
    add_library(${name} STATIC ${sources})
    set(LK_LINK_KIND PUBLIC)
  endif()
endmacro()
