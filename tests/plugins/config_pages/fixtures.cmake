# The stand-in plug-in of the configuration page tests, in a tree of its own.
set(config_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/config_pages)
vorlan_plugin(config_stand_in CATEGORY System OUTPUT_DIR ${config_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_module.cpp LINKS plugin_common)
add_dependencies(plugins_config_pages_tests config_stand_in)
target_compile_definitions(plugins_config_pages_tests PRIVATE
  CONFIG_FIXTURE_DIR="${config_fixture_root}/")
# The drivers list is read on a driver of the test's own making.
if(TARGET plugins_config_pages_tests)
  target_link_libraries(plugins_config_pages_tests PRIVATE config_common)
endif()
