qx_add_fuzzer(fuzz_hiddescriptor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hiddescriptor.cpp
  LIBS qx_hiddescriptor)
