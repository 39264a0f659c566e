# The stand-in plug-in of the label and marker tests, in a tree of its own.
set(label_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/label)
vorlan_plugin(label_stand_in CATEGORY System OUTPUT_DIR ${label_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_module.cpp LINKS plugin_common)
add_dependencies(plugins_system_label_tests label_stand_in)
target_compile_definitions(plugins_system_label_tests PRIVATE
  LABEL_FIXTURE_DIR="${label_fixture_root}/")
