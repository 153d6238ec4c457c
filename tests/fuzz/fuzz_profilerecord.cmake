qx_add_fuzzer(fuzz_profilerecord
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_profilerecord.cpp
          ${PROJECT_SOURCE_DIR}/src/cli/profiletext.cpp
  LIBS qx_profiles qx_macros qx_device_codec qx_records qx_registry_fake)
