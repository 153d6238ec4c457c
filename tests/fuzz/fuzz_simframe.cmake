qx_add_fuzzer(fuzz_simframe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_simframe.cpp
  LIBS qx_simserver)
