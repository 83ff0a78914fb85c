# Fuzz targets that need the desktop picture decoders. fuzz_image_decode is made by the loop in
# fuzz/CMakeLists.txt; it also needs latchkey_image, which exists only in desktop builds.
if(TARGET fuzz_image_decode)
  if(TARGET latchkey_image)
    target_link_libraries(fuzz_image_decode PRIVATE latchkey_image)
    # Coverage feedback from inside the decoder wrapper, not just the entry point.
    target_compile_options(latchkey_image PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  else()
    set_target_properties(fuzz_image_decode PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()
