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

# The folders of the program folder, made empty at configure time (the
# product test rebuilds a clean program folder from this list). Script/Common
# holds the native Lua modules that scripts `require`.
set(ORVELIN_PROGRAM_FOLDERS SysFile Log Tmp Script Script/Common Report Image ModuleAppDll ExtendDll Drive_C remote_log CACHE INTERNAL "")
foreach(sub ${ORVELIN_PROGRAM_FOLDERS})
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
  # The cache hands the compiler a source's path relative to the build
  # folder, so __FILE__ (GoogleTest's failure lines, the logs' source names)
  # is the same in every checkout. A unity batch includes its sources by
  # their absolute paths: __FILE__ is written relative there too, or no
  # other checkout would find the batch's object in the cache.
  if(NOT ccache_base STREQUAL "/")
    file(RELATIVE_PATH source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
    add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=${source_from_build}/)
  endif()
endif()

# Unity build: the sources of a library, program or test program are compiled
# in batches, several to an object. A source spends most of its build in the
# Qt, GoogleTest and standard headers and their templates, which a batch
# parses and instantiates once. The sources of one target therefore must not
# define the same names at file scope (in an anonymous namespace too); a
# source that cannot share an object sets SKIP_UNITY_BUILD_INCLUSION. A
# target of one source is compiled as it is (orvelin_finish_unity), so that
# the compiler cache finds it from any checkout without preprocessing it.
# In a batch each source counts as an included file, for which GCC warns
# about a class with a member or base of a type in an anonymous namespace
# (a fixture of TEST_F, a table row type): that warning is off.
option(ORVELIN_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(ORVELIN_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one object")
if(ORVELIN_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ORVELIN_UNITY_BATCH})
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# The targets below a folder that compile sources (no interface libraries or
# custom targets).
function(orvelin_compiled_targets_below dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    orvelin_compiled_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(orvelin_finish_unity)
  if(NOT ORVELIN_UNITY)
    return()
  endif()
  orvelin_compiled_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx)$")
    list(LENGTH sources count)
    if(count LESS 2)
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()

add_library(orvelin_warnings INTERFACE)
# -Wno-psabi: GCC's note that passing a union holding a long double changed
# its ABI in GCC 4.4 concerns code built by older compilers; every object
# here is built by one compiler.
target_compile_options(orvelin_warnings INTERFACE -Wall -Wextra -Wno-psabi)
if(ORVELIN_WERROR)
  target_compile_options(orvelin_warnings INTERFACE -Werror)
endif()

# Sanitizer builds. Every program and library links the sanitizer's run
# time; the code is instrumented in the folders ORVELIN_SANITIZE_FOLDERS
# names (source folders relative to the checkout, with everything below
# them), or everywhere when it names none. Objects of the other folders are
# compiled exactly as in the main build folder, so that the compiler cache
# hands them over from there. orvelin_finish_sanitizers() adds the
# instrumentation once every folder has been added.
set(ORVELIN_SANITIZE_FOLDERS "" CACHE STRING
  "Source folders whose code the sanitizer build instruments (a list; empty: all)")
# The instrumented code is built with -O1 and line tables only, as the
# sanitizers' own guides advise: their reports name functions, files and
# lines, and an instrumented object costs about half the build of one at
# the product's -O2 -g (measured on dialog, window and manager sources).
# Test code (orvelin_test, orvelin_test_program) is instrumented at its own
# -O0 with line tables: it only drives the product's code, and an
# instrumented test object builds in half the time of one at -O1.
set(orvelin_sanitize_instrument)
if(ORVELIN_SANITIZE)
  set(orvelin_sanitize_instrument -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVELIN_TSAN)
  set(orvelin_sanitize_instrument -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
set(orvelin_sanitize_flags)
if(orvelin_sanitize_instrument)
  set(orvelin_sanitize_flags ${orvelin_sanitize_instrument} -O1 -g1)
endif()
if(orvelin_sanitize_flags AND NOT ORVELIN_SANITIZE_FOLDERS)
  add_compile_options(${orvelin_sanitize_flags})
endif()

function(orvelin_finish_sanitizers)
  if(NOT orvelin_sanitize_flags OR NOT ORVELIN_SANITIZE_FOLDERS)
    return()
  endif()
  foreach(folder ${ORVELIN_SANITIZE_FOLDERS})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "ORVELIN_SANITIZE_FOLDERS: ${folder} is no folder of the build")
    endif()
    orvelin_compiled_targets_below(${PROJECT_SOURCE_DIR}/${folder} targets)
    foreach(target ${targets})
      get_target_property(test_code ${target} ORVELIN_TEST_CODE)
      if(test_code)
        target_compile_options(${target} PRIVATE ${orvelin_sanitize_instrument})
      else()
        target_compile_options(${target} PRIVATE ${orvelin_sanitize_flags})
      endif()
    endforeach()
  endforeach()
endfunction()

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

# orvelin_plugin(<Name> ID <id> STARTUP_MODE <mode> TITLE <title> [EXTENSION <ext>]
#                [SOURCES file...] [ENGINE target] [TESTS file... [TEST_LIBS target...]]
#                [OUTPUT_DIRECTORY dir] [OWN_EXPORTS])
# The skeleton every module-application plug-in is built from. A plug-in's
# folder holds exports.cpp (its main block: the application object), engine/ (its logic:
# no Qt widgets, no sockets, no port/; a static library of its own, named as
# ENGINE), ui/ and tests/. SOURCES defaults to exports.cpp and ui/*.cpp of the
# calling folder.
# - Output: ModuleAppDll/<Name>.so (OUTPUT_DIRECTORY puts a test double elsewhere).
# - Links the framework, the plug-in contract (plugin_contract) and its engine,
#   nothing else: the manager's internals stay out of reach.
# - The ApIf* entry points are the framework's (qvframework_apif); the
#   plug-in's main block only creates its application object (AppInstance).
#   OWN_EXPORTS leaves them out, for test doubles that export their own.
# - Exports the ApIf* entry points only (they are marked with default
#   visibility): its code is built with hidden visibility and the version
#   script plugin-exports.map makes everything else local.
# - The identity reaches the code as ORVELIN_APP_ID, ORVELIN_APP_STARTUP_MODE,
#   ORVELIN_APP_TITLE (at most 31 characters) and ORVELIN_APP_FILE_EXTENSION
#   (at most 15, empty by default).
# - TESTS makes the plug-in's test program <Name>_tests: it links the engine,
#   the framework, the contract and TEST_LIBS, sees the identity and knows the
#   built plug-in as ORVELIN_PLUGIN_FILE.
# - The CTest case <Name>.ExportsOnlyEntryPoints lists the plug-in's dynamic
#   symbols (nm -D) and fails on anything but ApIf* entry points.
set(ORVELIN_PLUGIN_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map CACHE INTERNAL "")
set(ORVELIN_PLUGIN_EXPORT_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckPluginExports.cmake CACHE INTERNAL "")
function(orvelin_plugin name)
  cmake_parse_arguments(P "OWN_EXPORTS" "ID;STARTUP_MODE;TITLE;EXTENSION;ENGINE;OUTPUT_DIRECTORY"
    "SOURCES;TESTS;TEST_LIBS" ${ARGN})
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvelin_plugin(${name}): unknown arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required ID STARTUP_MODE TITLE)
    if(NOT DEFINED P_${required})
      message(FATAL_ERROR "orvelin_plugin(${name}): ${required} is missing")
    endif()
  endforeach()
  string(LENGTH "${P_TITLE}" title_length)
  string(LENGTH "${P_EXTENSION}" extension_length)
  if(title_length GREATER 31 OR extension_length GREATER 15)
    message(FATAL_ERROR "orvelin_plugin(${name}): the title holds at most 31 characters, the extension 15")
  endif()
  if(NOT P_SOURCES)
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
    set(P_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/exports.cpp ${ui_sources})
  endif()
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${ORVELIN_PLUGIN_DIR})
  endif()

  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ORVELIN_PLUGIN_EXPORT_MAP})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${ORVELIN_PLUGIN_EXPORT_MAP}")
  target_link_libraries(${name} PRIVATE orvelin_warnings qvframework plugin_contract ${P_ENGINE})
  if(NOT P_OWN_EXPORTS)
    target_link_libraries(${name} PRIVATE qvframework_apif)
  endif()
  set(identity
    ORVELIN_APP_ID=${P_ID}
    ORVELIN_APP_STARTUP_MODE=${P_STARTUP_MODE}
    ORVELIN_APP_TITLE="${P_TITLE}"
    ORVELIN_APP_FILE_EXTENSION="${P_EXTENSION}")
  target_compile_definitions(${name} PRIVATE ${identity})

  add_test(NAME ${name}.ExportsOnlyEntryPoints
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DPLUGIN=$<TARGET_FILE:${name}>
      -P ${ORVELIN_PLUGIN_EXPORT_CHECK})

  if(P_TESTS)
    orvelin_test(${name}_tests SOURCES ${P_TESTS}
      LIBS ${P_ENGINE} qvframework plugin_contract ${P_TEST_LIBS})
    target_compile_definitions(${name}_tests PRIVATE ${identity}
      ORVELIN_PLUGIN_FILE="$<TARGET_FILE:${name}>")
    add_dependencies(${name}_tests ${name})
  endif()
endfunction()

# orvelin_program(<Name> SOURCES ... [LIBS ...])
function(orvelin_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${P_LIBS})
endfunction()

# Test objects: the product's flags come first on the command line; these,
# added after them, build test code without optimisation and without debug
# information (the product's own objects keep -O2 -g), or with line tables
# when ORVELIN_TEST_DEBUG_INFO asks for them. Empty in a Debug build. The
# code under test is the product's, optimised as it ships; a test object's
# own code generation costs a third of its build at -O1 and little at -O0.
# The sanitizer builds instrument test objects at -O0 too (see above).
# A precompiled header of GoogleTest, GoogleMock and the standard headers
# shared by every test object does not pay with GCC here: the header is
# about 120 MB, and loading it costs each object about the system time that
# the parse it saves took (measured on a sample of test sources).
option(ORVELIN_TEST_DEBUG_INFO "Build test objects with line tables (-g1)" OFF)
set(orvelin_test_debug -g0)
if(ORVELIN_TEST_DEBUG_INFO)
  set(orvelin_test_debug -g1)
endif()
set(ORVELIN_TEST_COMPILE_OPTIONS
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${orvelin_test_debug}>)

# Test programs link with lld where the compiler can use it, and, without
# ORVELIN_TEST_DEBUG_INFO, drop the debug information of the product objects
# they take from the static libraries (--strip-debug): with the GNU linker
# and the product's debug information a test program's link cost more CPU
# than compiling its test source (a Qt window test: 11 s against 1.7 s, and
# 90 MB against 5.6 MB on disk). Product programs and libraries keep the
# default linker and their debug information.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ORVELIN_LINKER_LLD)
set(ORVELIN_TEST_LINK_OPTIONS)
if(ORVELIN_LINKER_LLD)
  list(APPEND ORVELIN_TEST_LINK_OPTIONS -fuse-ld=lld)
endif()
if(NOT ORVELIN_TEST_DEBUG_INFO)
  list(APPEND ORVELIN_TEST_LINK_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wl,--strip-debug>)
endif()

# The tests of one build folder get a temporary folder (TMPDIR) and a runtime
# folder (XDG_RUNTIME_DIR) of their own: the files tests put into the
# system's temporary folder under fixed names, and the lock files and local
# sockets of the programs' single-instance rule, stay apart when two
# checkouts (or two build folders) run their tests at the same time. The
# folders are short paths named after the build folder, so that local socket
# names stay within the system's limit; they are made at configure time and
# again whenever CTest reads the tests.
string(MD5 orvelin_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${orvelin_build_hash}" 0 10 orvelin_build_hash)
set(orvelin_system_tmp "$ENV{TMPDIR}")
if(NOT orvelin_system_tmp)
  set(orvelin_system_tmp /tmp)
endif()
set(orvelin_test_dirs "${orvelin_system_tmp}/ov${orvelin_build_hash}")
set(ORVELIN_TEST_TMP_DIR "${orvelin_test_dirs}/t")
set(ORVELIN_TEST_RUNTIME_DIR "${orvelin_test_dirs}/r")
set(orvelin_test_dirs_script ${CMAKE_BINARY_DIR}/orvelin_test_dirs.cmake)
file(WRITE ${orvelin_test_dirs_script}
  "file(MAKE_DIRECTORY \"${ORVELIN_TEST_TMP_DIR}\" \"${ORVELIN_TEST_RUNTIME_DIR}\")\n"
  "file(CHMOD \"${orvelin_test_dirs}\" \"${ORVELIN_TEST_RUNTIME_DIR}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)\n")
include(${orvelin_test_dirs_script})
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${orvelin_test_dirs_script})

# orvelin_test(<name> SOURCES ... [LIBS ...] [RESOURCE_LOCK lock...] [TIMEOUT s] [ENVIRONMENT k=v ...])
# A GoogleTest program; every TEST is its own CTest case, found at test time.
# Tests know the program folder of the build through ORVELIN_BUILD_PROGRAM_DIR,
# the test program folder through ORVELIN_BUILD_TEST_DIR and the source tree
# through ORVELIN_SOURCE_DIR. These come from the launcher's environment
# (cmake/testsupport/orvelin_test_folders.h), never from the compile line, so
# that test objects are the same in every checkout.
function(orvelin_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${T_LIBS} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVELIN_TEST_BIN_DIR})
  target_compile_options(${name} PRIVATE ${ORVELIN_TEST_COMPILE_OPTIONS}
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include orvelin_test_folders.h>")
  set_target_properties(${name} PROPERTIES ORVELIN_TEST_CODE ON)
  target_link_options(${name} PRIVATE ${ORVELIN_TEST_LINK_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/testsupport)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The environment goes through an `env` launcher: a list in the discovered
  # tests' ENVIRONMENT property would be split into separate properties.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;QT_QPA_PLATFORM=offscreen;TMPDIR=${ORVELIN_TEST_TMP_DIR};XDG_RUNTIME_DIR=${ORVELIN_TEST_RUNTIME_DIR};ORVELIN_BUILD_PROGRAM_DIR=${ORVELIN_PROGRAM_DIR};ORVELIN_BUILD_TEST_DIR=${ORVELIN_TEST_BIN_DIR};ORVELIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENVIRONMENT}")
  set(props TIMEOUT ${T_TIMEOUT})
  list(LENGTH T_RESOURCE_LOCK lock_count)
  if(lock_count EQUAL 1)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  # Several locks are a list, which the discovered tests' PROPERTIES would
  # split: they are set on the discovered tests once CTest has read them.
  if(lock_count GREATER 1)
    set(locks_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${locks_file} "set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${T_RESOURCE_LOCK}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks_file})
  endif()
endfunction()

# orvelin_test_files(<test> COMMAND ... [COMMAND ...]): commands that put
# built files (plug-ins, stand-in programs) into a test's own program folder,
# run at every build before the test program is linked: a plug-in changed
# alone reaches the folder though the test program is not linked again.
# Files named as $<TARGET_FILE:target> are built first.
function(orvelin_test_files test)
  add_custom_target(${test}_files ${ARGN})
  add_dependencies(${test} ${test}_files)
endfunction()

# orvelin_test_program(<name> SOURCES ... [LIBS ...]): a helper program that
# tests start (fake peers, recorders); built beside the test programs.
function(orvelin_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE orvelin_warnings ${P_LIBS})
  target_compile_options(${name} PRIVATE ${ORVELIN_TEST_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${ORVELIN_TEST_LINK_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVELIN_TEST_BIN_DIR} ORVELIN_TEST_CODE ON)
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
