# Helpers that give every library, plug-in and test the same shape.

# vorlan_library(<name> SOURCES ... [LINKS ...] [PUBLIC_INCLUDE <dir>])
# A shared library placed beside the executable.
function(vorlan_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
endfunction()

# The 17 category folders the host scans, in its loading order.
set(VORLAN_PLUGIN_CATEGORIES
  System Tool User_Tool Class_1D Class_2D Class_3D Mode_2D User_Mode_2D
  Mode_Geom User_Mode_Geom Mode_VR User_Mode_VR User_Class_1D User_Class_2D
  User_Class_3D Menu Config
  CACHE INTERNAL "")

# vorlan_plugin(<name> CATEGORY <cat> SOURCES ... [LINKS ...] [OUTPUT_DIR <dir>]
#               [OWN_HANDSHAKE])
# A real shared object in bin/Pomu_<cat>/, hidden visibility, exporting only
# the entry points named by the version script, finding its libraries in
# the folder above. It carries the contract handshake the host checks at
# load; OWN_HANDSHAKE leaves it out for a test stand-in that answers (or
# omits) the handshake itself.
function(vorlan_plugin name)
  cmake_parse_arguments(ARG "OWN_HANDSHAKE" "CATEGORY;OUTPUT_DIR" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_CATEGORY IN_LIST VORLAN_PLUGIN_CATEGORIES)
    message(FATAL_ERROR "vorlan_plugin(${name}): unknown category '${ARG_CATEGORY}'")
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${VORLAN_BIN_DIR})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  if(NOT ARG_OWN_HANDSHAKE)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:plugin_handshake>)
  endif()
  target_link_libraries(${name} PRIVATE plugin_api ${ARG_LINKS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}/Pomu_${ARG_CATEGORY}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/.."
    INSTALL_RPATH "$ORIGIN/..")
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin.map
    -Wl,--no-undefined
    # A plug-in's calls to its own entry points (Init, Exit, Draw, Sort...)
    # stay inside it even when the program or a library exports the name.
    -Wl,-Bsymbolic-functions)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin.map)
endfunction()

# Under ThreadSanitizer every process a test starts, the program a test drives
# on its X server among them, writes its reports to tsan-reports/report.<pid>
# in the build: a child's report is kept even when the test never reads the
# child's output. The process that reported still ends with the sanitizer's
# exit code, so a test's own report fails it; make tsan lists the folder.
set(VORLAN_TEST_ENVIRONMENT)
if(VORLAN_SANITIZE STREQUAL "thread")
  set(VORLAN_TSAN_REPORTS ${CMAKE_BINARY_DIR}/tsan-reports)
  file(MAKE_DIRECTORY ${VORLAN_TSAN_REPORTS})
  set(VORLAN_TEST_ENVIRONMENT ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp log_path=${VORLAN_TSAN_REPORTS}/report")
endif()

# vorlan_test(<name> LABEL <label> SOURCES ... [LINKS ...])
# A GoogleTest executable registered with CTest under one subsystem label.
function(vorlan_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vorlan_testkit ${ARG_LINKS} GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} ${VORLAN_TEST_ENVIRONMENT}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# vorlan_asan_test(<target> LABEL <label> [ENVIRONMENT <NAME=value>...])
# A test program built once more under AddressSanitizer beside the plain
# build (never beside another sanitizer), registered with CTest with the
# suffix .asan. Every such program carries the sanitizer options of
# tests/testkit/asan/asan_options.cpp, so that CTest's runs, its discovery run
# and a run by hand get the same ones; ENVIRONMENT adds a test's own.
function(vorlan_asan_test target)
  cmake_parse_arguments(ARG "" "LABEL" "ENVIRONMENT" ${ARGN})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/testkit/asan/asan_options.cpp)
  target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(${target} PRIVATE -fsanitize=address)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(environment)
  if(ARG_ENVIRONMENT)
    set(environment ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${ARG_LABEL} ${environment}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_SUFFIX .asan)
endfunction()

# Test files are compiled in unity batches: the test files of one folder make
# one program, VORLAN_TEST_BATCH of them to a translation unit, so that the
# headers of GoogleTest and of the project are parsed, and their templates
# compiled, once a batch instead of once a file (most of a test file's
# compile time). 1 compiles each file alone, still into the folder's program.
set(VORLAN_TEST_BATCH 16 CACHE STRING "Test files compiled together in one translation unit")

# vorlan_test_group(<name> LABEL <label> SOURCES <test files>... [LINKS ...]
#                   [ALONE <test files>...])
# One GoogleTest program for many test files, registered like vorlan_test:
# every test keeps its CTest name (Suite.Test) and label. Files compiled
# together see each other's file-local names, so the build first checks that
# no two of them define the same one (cmake/unity_names.cmake). The ALONE
# files (among SOURCES) are compiled on their own, as are sources added later
# with vorlan_test_support.
function(vorlan_test_group name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LINKS;ALONE" ${ARGN})
  vorlan_test(${name} LABEL ${ARG_LABEL} SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${VORLAN_TEST_BATCH})
  # A test file is included by its batch, so g++ takes it for a header and
  # warns of every test class derived from a fixture of its own file.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  set(together ${ARG_SOURCES})
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    list(REMOVE_ITEM together ${ARG_ALONE})
  endif()
  list(JOIN together "|" files)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.names)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES=${files} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/unity_names.cmake
    DEPENDS ${together} ${PROJECT_SOURCE_DIR}/cmake/unity_names.cmake
    COMMENT "Checking the file-local names of ${name}" VERBATIM)
  add_custom_target(${name}_names DEPENDS ${stamp})
  add_dependencies(${name} ${name}_names)
endfunction()

# vorlan_test_support(<test> <sources>...)
# Sources of a test program that are not test files (a session helper, the
# product sources a test builds in): compiled alone, outside the batches.
function(vorlan_test_support name)
  target_sources(${name} PRIVATE ${ARGN})
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# vorlan_plugin_dir(<name> CATEGORY <cat> [LINKS ...])
# The plug-in whose sources are the .cpp files of the folder <name>/ beside
# the calling CMakeLists; nothing is made while the folder has none. Every
# plug-in made this way is listed in the global property VORLAN_PLUGINS, so
# tests that load real plug-ins can depend on all of them.
function(vorlan_plugin_dir name)
  cmake_parse_arguments(ARG "" "CATEGORY" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  vorlan_plugin(${name} CATEGORY ${ARG_CATEGORY} SOURCES ${srcs} LINKS ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY VORLAN_PLUGINS ${name})
endfunction()
