qx_add_fuzzer(fuzz_devicereply
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_devicereply.cpp
  LIBS qx_device_codec)
