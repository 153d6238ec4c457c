qx_add_fuzzer(fuzz_otherconfig
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_otherconfig.cpp
  LIBS qx_profiles)
