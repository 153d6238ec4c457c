qx_add_fuzzer(fuzz_uilocal SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_uilocal.cpp LIBS qx_lang)
