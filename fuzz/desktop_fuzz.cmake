# Decoder fuzz targets. The loop in fuzz/CMakeLists.txt makes fuzz_NAME from fuzz/NAME.cpp; the
# decoders' own sources are compiled into those programs as well, so they carry the fuzzer's
# coverage instrumentation (the libraries are built without it, and objects given directly to
# the link take the place of the archive copies).
if(TARGET fuzz_wav_decode)
  target_sources(fuzz_wav_decode PRIVATE ${PROJECT_SOURCE_DIR}/host/audio/clip.cpp)
endif()
if(TARGET fuzz_ogg_decode)
  target_sources(fuzz_ogg_decode PRIVATE ${PROJECT_SOURCE_DIR}/host/audio/clip.cpp ${PROJECT_SOURCE_DIR}/host/audio/ogg_decode.cpp)
  # As in host/CMakeLists.txt: stb_vorbis relies on signed arithmetic wrapping.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/host/audio/ogg_decode.cpp APPEND PROPERTY COMPILE_OPTIONS -fwrapv)
endif()
if(TARGET fuzz_image_decode)
  if(TARGET latchkey_image)
    latchkey_glob(LK_FUZZ_IMAGE_SOURCES host/io/image)
    target_sources(fuzz_image_decode PRIVATE ${LK_FUZZ_IMAGE_SOURCES})
    target_link_libraries(fuzz_image_decode PRIVATE latchkey_image)
  else()
    # The picture decoders exist only in desktop builds.
    set_target_properties(fuzz_image_decode PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()
