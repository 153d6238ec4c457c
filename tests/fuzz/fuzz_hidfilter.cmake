qx_add_fuzzer(fuzz_hidfilter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hidfilter.cpp
  LIBS qx_common)
