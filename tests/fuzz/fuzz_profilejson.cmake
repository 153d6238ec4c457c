qx_add_fuzzer(fuzz_profilejson
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_profilejson.cpp
  LIBS qx_profiles qx_records)
