# The stand-in plug-in of the mouse module's tests, in a tree of its own.
set(pointer_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/pointer)
vorlan_plugin(pointer_stand_in CATEGORY System OUTPUT_DIR ${pointer_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_windows.cpp LINKS plugin_common)
foreach(src IN LISTS plugin_tests)
  get_filename_component(folder ${src} DIRECTORY)
  if(folder STREQUAL CMAKE_CURRENT_LIST_DIR)
    get_filename_component(stem ${src} NAME_WE)
    add_dependencies(plugins_system_pointer_${stem} pointer_stand_in)
    target_compile_definitions(plugins_system_pointer_${stem} PRIVATE
      POINTER_FIXTURE_DIR="${pointer_fixture_root}/")
  endif()
endforeach()
