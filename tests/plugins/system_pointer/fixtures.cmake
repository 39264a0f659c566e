# The stand-in plug-in of the mouse module's tests, in a tree of its own.
set(pointer_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/pointer)
vorlan_plugin(pointer_stand_in CATEGORY System OUTPUT_DIR ${pointer_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_windows.cpp LINKS plugin_common)
add_dependencies(plugins_system_pointer_tests pointer_stand_in)
target_compile_definitions(plugins_system_pointer_tests PRIVATE
  POINTER_FIXTURE_DIR="${pointer_fixture_root}/")
