qx_add_fuzzer(fuzz_macrorecord
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_macrorecord.cpp
  LIBS qx_macros)
