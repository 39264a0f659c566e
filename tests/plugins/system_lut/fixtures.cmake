# The stand-in label module of the colour tests (only $TAG_MIX), in a tree
# of its own that the tests copy into their install tree.
set(lut_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/lut)
vorlan_plugin(lut_label_stand_in CATEGORY System OUTPUT_DIR ${lut_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/label_stand_in.cpp)
foreach(src IN LISTS plugin_tests)
  get_filename_component(folder ${src} DIRECTORY)
  if(folder STREQUAL CMAKE_CURRENT_LIST_DIR)
    get_filename_component(stem ${src} NAME_WE)
    add_dependencies(plugins_system_lut_${stem} lut_label_stand_in)
    target_compile_definitions(plugins_system_lut_${stem} PRIVATE
      LUT_FIXTURE_DIR="${lut_fixture_root}/Pomu_System/")
  endif()
endforeach()
