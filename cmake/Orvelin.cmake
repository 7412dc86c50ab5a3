# Build conventions shared by every deliverable.
#
# The program folder: every program and deliverable library lands in
# ${ORVELIN_PROGRAM_DIR}; plug-ins in its ModuleAppDll/ folder. Test programs
# go to ${ORVELIN_TEST_BIN_DIR} so that the program folder holds only what ships.

set(ORVELIN_PROGRAM_DIR ${CMAKE_BINARY_DIR}/Orvelin CACHE INTERNAL "")
set(ORVELIN_PLUGIN_DIR ${ORVELIN_PROGRAM_DIR}/ModuleAppDll CACHE INTERNAL "")
set(ORVELIN_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests CACHE INTERNAL "")

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORVELIN_PROGRAM_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ORVELIN_PROGRAM_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Programs find the libraries beside them, wherever the folder is copied.
set(CMAKE_BUILD_RPATH "${ORVELIN_PROGRAM_DIR}")
set(CMAKE_INSTALL_RPATH "$ORIGIN;$ORIGIN/..")

foreach(sub SysFile Log Tmp Script Report Image ModuleAppDll ExtendDll Drive_C)
  file(MAKE_DIRECTORY ${ORVELIN_PROGRAM_DIR}/${sub})
endforeach()

# The compiler cache. Paths under the checkout are hashed relative to the
# build folder and the build folder itself is left out of the hash, so that
# another checkout of the same sources hits the same cache entries.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The checkout, or with a build folder outside it the deepest folder above both.
  set(ccache_base ${CMAKE_SOURCE_DIR})
  while(NOT ccache_base STREQUAL "/")
    cmake_path(IS_PREFIX ccache_base "${CMAKE_BINARY_DIR}" NORMALIZE above_build)
    if(above_build)
      break()
    endif()
    cmake_path(GET ccache_base PARENT_PATH ccache_base)
  endwhile()
  set(ccache_launcher env CCACHE_BASEDIR=${ccache_base} CCACHE_NOHASHDIR=true ${CCACHE_PROGRAM})
  if(ccache_base STREQUAL "/")
    set(ccache_launcher ${CCACHE_PROGRAM})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

add_library(orvelin_warnings INTERFACE)
target_compile_options(orvelin_warnings INTERFACE -Wall -Wextra)
if(ORVELIN_WERROR)
  target_compile_options(orvelin_warnings INTERFACE -Werror)
endif()
if(ORVELIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVELIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# orvelin_library(<name> [SHARED|STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir...])
# A deliverable shared library keeps its own name without the "lib" prefix
# (Fanworth.so), so that a stored "Fanworth.dll" maps straight onto it.
function(orvelin_library name)
  cmake_parse_arguments(L "SHARED;STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  if(L_STATIC)
    add_library(${name} STATIC ${L_SOURCES})
  else()
    add_library(${name} SHARED ${L_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  target_link_libraries(${name} PRIVATE orvelin_warnings ${L_PRIVATE_LIBS} PUBLIC ${L_PUBLIC_LIBS})
  if(L_INCLUDE)
    target_include_directories(${name} PUBLIC ${L_INCLUDE})
  endif()
endfunction()

# orvelin_plugin(<Name> SOURCES ... [LIBS ...]): ModuleAppDll/<Name>.so
function(orvelin_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ORVELIN_PLUGIN_DIR})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${P_LIBS})
endfunction()

# orvelin_program(<Name> SOURCES ... [LIBS ...])
function(orvelin_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${P_LIBS})
endfunction()

# Test objects: the product's flags come first on the command line; these,
# added after them, build test code with less optimisation and line tables
# only (the product's own objects keep -O2 -g). Empty in a Debug build.
set(ORVELIN_TEST_COMPILE_OPTIONS
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-g1>)

# orvelin_test(<name> SOURCES ... [LIBS ...] [RESOURCE_LOCK lock] [TIMEOUT s] [ENVIRONMENT k=v ...])
# A GoogleTest program; every TEST is its own CTest case, found at test time.
# Tests know the program folder of the build through ORVELIN_BUILD_PROGRAM_DIR,
# the test program folder through ORVELIN_BUILD_TEST_DIR and the source tree
# through ORVELIN_SOURCE_DIR. These come from the launcher's environment
# (cmake/testsupport/orvelin_test_folders.h), never from the compile line, so
# that test objects are the same in every checkout.
function(orvelin_test name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${T_LIBS} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVELIN_TEST_BIN_DIR})
  target_compile_options(${name} PRIVATE ${ORVELIN_TEST_COMPILE_OPTIONS}
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include orvelin_test_folders.h>")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/testsupport)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The environment goes through an `env` launcher: a list in the discovered
  # tests' ENVIRONMENT property would be split into separate properties.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;QT_QPA_PLATFORM=offscreen;ORVELIN_BUILD_PROGRAM_DIR=${ORVELIN_PROGRAM_DIR};ORVELIN_BUILD_TEST_DIR=${ORVELIN_TEST_BIN_DIR};ORVELIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENVIRONMENT}")
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# orvelin_test_program(<name> SOURCES ... [LIBS ...]): a helper program that
# tests start (fake peers, recorders); built beside the test programs.
function(orvelin_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${P_LIBS})
  target_compile_options(${name} PRIVATE ${ORVELIN_TEST_COMPILE_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVELIN_TEST_BIN_DIR})
endfunction()

# orvelin_benchmark(<name> SOURCES ... [LIBS ...]): built by the normal build,
# never run by the tests.
function(orvelin_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
