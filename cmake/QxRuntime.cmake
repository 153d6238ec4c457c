# What the programs load or read beside themselves at run time: the modules
# they open (the hook library, the microphone backend) and the files the
# build makes for them (ui.local, the cursors). One list: the target
# qx_runtime builds all of it (the run command builds that target with the
# programs it starts), the install puts it where the programs look, and the
# package carries what the install puts there.

# A module the programs open at run time: built into the programs' folder,
# installed into the suite's private library folder.
function(qx_runtime_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  install(TARGETS ${target} LIBRARY DESTINATION ${QX_INSTALL_PLUGINDIR})
  set_property(GLOBAL APPEND PROPERTY QX_RUNTIME_TARGETS ${target})
endfunction()

# Files that target makes beside the programs, installed into the data
# folder (DESTINATION: a folder inside it, or empty for the folder itself).
function(qx_runtime_files target)
  cmake_parse_arguments(ARG "" "DESTINATION" "FILES" ${ARGN})
  set(destination ${QX_INSTALL_DATADIR})
  if(ARG_DESTINATION)
    set(destination ${destination}/${ARG_DESTINATION})
  endif()
  install(FILES ${ARG_FILES} DESTINATION ${destination})
  set_property(GLOBAL APPEND PROPERTY QX_RUNTIME_TARGETS ${target})
endfunction()

# A backend built as such a module, so that only the programs that use it
# load its system libraries: the sources with the entry point, the static
# backend it wraps (LIBS). Only the entry point is exported, not the
# backend's static code.
function(qx_backend_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} qx_compile_options)
  target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF)
  qx_runtime_module(${target})
endfunction()

# Called once every folder is added: the target that builds the whole list.
function(qx_add_runtime_target)
  get_property(targets GLOBAL PROPERTY QX_RUNTIME_TARGETS)
  add_custom_target(qx_runtime)
  if(targets)
    add_dependencies(qx_runtime ${targets})
  endif()
endfunction()
