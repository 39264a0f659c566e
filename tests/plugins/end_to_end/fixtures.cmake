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
