# The stand-in plug-in of the file and selection tests, in a tree of its own
# (the tests copy it into their install tree).
set(filesel_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/filesel)
vorlan_plugin(fs_stand_in CATEGORY System OUTPUT_DIR ${filesel_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_module.cpp)
add_dependencies(plugins_system_filesel_tests fs_stand_in)
target_compile_definitions(plugins_system_filesel_tests PRIVATE
  FILESEL_FIXTURE_DIR="${filesel_fixture_root}/Pomu_System/")
