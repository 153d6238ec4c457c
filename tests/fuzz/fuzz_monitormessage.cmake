qx_add_fuzzer(fuzz_monitormessage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_monitormessage.cpp
          ${PROJECT_SOURCE_DIR}/src/monitor/dispatch.cpp
  LIBS qx_ipc qx_records)
