# The stand-in label module of the colour tests (only $TAG_MIX), in a tree
# of its own that the tests copy into their install tree.
set(lut_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/lut)
vorlan_plugin(lut_label_stand_in CATEGORY System OUTPUT_DIR ${lut_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/label_stand_in.cpp)
add_dependencies(plugins_system_lut_tests lut_label_stand_in)
target_compile_definitions(plugins_system_lut_tests PRIVATE
  LUT_FIXTURE_DIR="${lut_fixture_root}/Pomu_System/")
