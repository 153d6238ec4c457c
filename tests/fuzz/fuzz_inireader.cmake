qx_add_fuzzer(fuzz_inireader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_inireader.cpp
  LIBS qx_common)
