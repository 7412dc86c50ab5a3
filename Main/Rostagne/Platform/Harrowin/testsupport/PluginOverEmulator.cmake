# orvelin_plugin_over_emulator_test(<name> <source> PROGRAM <folder> PLUGINS <target>... [LIBS <target>...])
# Plug-ins loaded by the real manager over an emulated unit (the fixture of
# PluginOverEmulator.h): the test's own program folder, whose ModuleAppDll
# folder gets the plug-ins. The test links the manager, its folders, the
# communication library and the emulator, so that a plug-in's own tests
# (Main/ModuleApp/.../tests) run it end to end without naming them.
function(orvelin_plugin_over_emulator_test name source)
  cmake_parse_arguments(T "" "PROGRAM" "PLUGINS;LIBS" ${ARGN})
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${T_PROGRAM})
  orvelin_test(${name}
    SOURCES ${source}
    LIBS harrowin_fake_main_host Harrowin harrowin_internal Communication emulator_unitlink Fanworth ${T_LIBS}
      port port_ui
    RESOURCE_LOCK ${name}_program
    ENVIRONMENT "ORVELIN_PROGRAM_DIR=${program}" "HOME=${program}/home")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(files)
  foreach(plugin ${T_PLUGINS})
    list(APPEND files $<TARGET_FILE:${plugin}>)
  endforeach()
  orvelin_test_files(${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${program}/ModuleAppDll
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${program}/ModuleAppDll)
endfunction()
