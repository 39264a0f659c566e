# The product's libraries, plug-ins and programs are compiled in unity
# groups: up to eight sources of one target in one translation unit, so that
# the headers they share are parsed once a group instead of once a file (two
# thirds of a source's compile time is its headers). cmake/unity_groups.py
# decides which files may share a unit: only files that cannot see each
# other's file-local names. It plans the groups when the build is
# configured; before a grouped target is compiled the build checks the plan
# against the sources as they are now, and a change that makes a group
# unsafe stops the build once, naming the files, and has the next build
# configure again and regroup. The test programs have their own batches
# (vorlan_test_group); the other targets of the test folders (fixture
# libraries, stand-in plug-ins) are grouped here. A target whose
# VORLAN_COMPILE_ALONE property is set (the header self-containment check)
# keeps one unit per source. VORLAN_UNITY=OFF compiles every source alone.
option(VORLAN_UNITY "Compile the product's sources in unity groups" ON)

function(vorlan_unity_apply)
  if(NOT VORLAN_UNITY)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The walk of cmake/VorlanLayers.cmake: every target of the tree.
  vorlan_layer_targets_under(targets ${PROJECT_SOURCE_DIR})
  set(kinds SHARED_LIBRARY STATIC_LIBRARY MODULE_LIBRARY OBJECT_LIBRARY EXECUTABLE)
  set(list_text "")
  set(grouped_targets "")
  foreach(t IN LISTS targets)
    get_target_property(kind ${t} TYPE)
    get_target_property(unity ${t} UNITY_BUILD)
    get_target_property(alone ${t} VORLAN_COMPILE_ALONE)
    if(NOT kind IN_LIST kinds OR unity OR alone)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(candidates "")
    foreach(s IN LISTS sources)
      if(s MATCHES "^\\$<" OR NOT s MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      # Sources with options of their own (the device kernels) keep them.
      set(own "")
      foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS SKIP_UNITY_BUILD_INCLUSION GENERATED INCLUDE_DIRECTORIES)
        get_source_file_property(v ${path} TARGET_DIRECTORY ${t} ${p})
        if(v)
          set(own ${p})
        endif()
      endforeach()
      if(NOT own AND EXISTS ${path})
        list(APPEND candidates ${path})
      endif()
    endforeach()
    list(LENGTH candidates count)
    if(count LESS 2)
      continue()
    endif()
    # A source compiled into two targets of one folder shares its properties
    # between them, so it stays out of both targets' groups.
    foreach(path IN LISTS candidates)
      string(MD5 key "${path}")
      get_property(owner GLOBAL PROPERTY VORLAN_UNITY_OWNER_${key})
      if(owner)
        set_property(GLOBAL PROPERTY VORLAN_UNITY_SHARED_${key} TRUE)
      else()
        set_property(GLOBAL PROPERTY VORLAN_UNITY_OWNER_${key} ${t})
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VORLAN_UNITY_CANDIDATES_${t} ${candidates})
    list(APPEND grouped_targets ${t})
  endforeach()
  foreach(t IN LISTS grouped_targets)
    get_property(candidates GLOBAL PROPERTY VORLAN_UNITY_CANDIDATES_${t})
    foreach(path IN LISTS candidates)
      string(MD5 key "${path}")
      get_property(shared GLOBAL PROPERTY VORLAN_UNITY_SHARED_${key})
      if(NOT shared)
        string(APPEND list_text "${t}\t${path}\n")
      endif()
    endforeach()
  endforeach()

  set(work ${CMAKE_BINARY_DIR}/unity)
  file(MAKE_DIRECTORY ${work})
  file(WRITE ${work}/sources.txt "${list_text}")
  set(script ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py)
  set(plan ${work}/groups.txt)
  set(deps ${work}/headers.txt)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${script} plan ${PROJECT_SOURCE_DIR} ${work}/sources.txt ${plan} ${deps}
    RESULT_VARIABLE planned)
  if(NOT planned EQUAL 0)
    message(FATAL_ERROR "planning the unity groups failed")
  endif()
  # Touched by a failed check: the next build configures again.
  set(regroup ${work}/regroup.stamp)
  if(NOT EXISTS ${regroup})
    file(TOUCH ${regroup})
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${regroup} ${script})

  file(STRINGS ${deps} header_rows)
  foreach(row IN LISTS header_rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 t)
    list(GET fields 1 path)
    set_property(GLOBAL APPEND PROPERTY VORLAN_UNITY_HEADERS_${t} ${path})
  endforeach()
  file(STRINGS ${plan} rows)
  set(seen "")
  foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 t)
    list(GET fields 1 group)
    list(GET fields 2 path)
    set_source_files_properties(${path} TARGET_DIRECTORY ${t} PROPERTIES UNITY_GROUP ${group})
    set_property(GLOBAL APPEND PROPERTY VORLAN_UNITY_FILES_${t} ${path})
    if(NOT t IN_LIST seen)
      list(APPEND seen ${t})
    endif()
  endforeach()
  foreach(t IN LISTS seen)
    get_property(files GLOBAL PROPERTY VORLAN_UNITY_FILES_${t})
    get_property(headers GLOBAL PROPERTY VORLAN_UNITY_HEADERS_${t})
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A grouped source is included by its unit, so g++ takes it for a header
    # and warns of each class it derives from a type of its own file.
    target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set(stamp ${work}/${t}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${Python3_EXECUTABLE} ${script} check ${PROJECT_SOURCE_DIR} ${plan} ${deps} ${t} ${stamp} ${regroup}
      DEPENDS ${files} ${headers} ${script} ${plan} ${plan}.prints
      COMMENT "Checking the unity groups of ${t}" VERBATIM)
    add_custom_target(${t}_unity_check DEPENDS ${stamp})
    add_dependencies(${t} ${t}_unity_check)
  endforeach()
  list(LENGTH rows grouped)
  list(LENGTH seen target_count)
  message(STATUS "Unity groups: ${grouped} sources of ${target_count} targets")
endfunction()
