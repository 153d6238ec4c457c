# qx_add_test(<name> [QT_MAIN] LABEL <label> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable and registers each of its cases with CTest.
# QT_MAIN: the cases run inside a QCoreApplication (event loops, sockets);
# GUI_MAIN: inside a QApplication on the offscreen platform (windows).
# Every test process runs with a private HOME and XDG folders (tests/support)
# so it never touches the user's own data.
function(qx_add_test name)
  cmake_parse_arguments(ARG "QT_MAIN;GUI_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_GUI_MAIN)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/guimain.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest Qt6::Widgets qx_compile_options)
  elseif(ARG_QT_MAIN)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/qtmain.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest Qt6::Core qx_compile_options)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/plainmain.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest qx_compile_options)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    QX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QX_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    QX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
