qx_add_fuzzer(fuzz_xsettings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xsettings.cpp
  LIBS qx_pointer_x11)
