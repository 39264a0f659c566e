# The by-hand session of the headset volume mode's measuring table and
# camera aims with the mode's own arithmetic (the table's rules, the common
# headset code's hand matrix, ray and menu transform, the widget kit's tab
# slots) and reads its pictures back with libjpeg.
if(TARGET plugins_end_to_end_tests AND TARGET vr_common AND TARGET vrmeasure)
  find_package(JPEG REQUIRED)
  set(end_to_end_vr_aim_sources ${CMAKE_CURRENT_LIST_DIR}/vr_table_aim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpeg_probe.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_table_rules.cpp)
  target_sources(plugins_end_to_end_tests PRIVATE ${end_to_end_vr_aim_sources})
  set_source_files_properties(${end_to_end_vr_aim_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_end_to_end_tests PRIVATE vr_common vrmeasure vrkit JPEG::JPEG)
endif()
# The plug-ins of the start and fatal-error tests, in a tree of their own:
# the tests install them beside the real plug-ins in an install tree they
# make.
if(TARGET plugins_end_to_end_tests)
  set(end_to_end_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/end_to_end)
  vorlan_plugin(threshold_after_draw CATEGORY System OUTPUT_DIR ${end_to_end_fixture_root}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fixtures/threshold_after_draw.cpp
    LINKS gpu_dispatch vorlan_core vorlan_window utilcore)
  vorlan_plugin(threshold_held_until_told CATEGORY System OUTPUT_DIR ${end_to_end_fixture_root}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fixtures/threshold_held_until_told.cpp
    LINKS gpu_dispatch vorlan_window utilcore)
  add_dependencies(plugins_end_to_end_tests threshold_after_draw threshold_held_until_told)
  target_compile_definitions(plugins_end_to_end_tests PRIVATE
    END_TO_END_FIXTURE_DIR="${end_to_end_fixture_root}/")
endif()
