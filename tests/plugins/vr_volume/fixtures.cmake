# The headset volume mode's tests build the mode's own sources into the test
# program (the plug-in exports none of them) over variables the tests make,
# with the headless GL window of the OpenGL tests.
if(TARGET plugins_vr_volume_tests)
  target_link_libraries(plugins_vr_volume_tests PRIVATE vorlan_headset vorlan_gl vr_common gpu_dispatch)
  target_compile_definitions(plugins_vr_volume_tests PRIVATE
    VORLAN_VR_VOLUME_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/vr_volume_pages/")
  set(vr_volume_shared ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_state.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_steps.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_shared})
  set_source_files_properties(${vr_volume_shared} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
# The camera and the measuring table with their pages.
if(TARGET plugins_vr_volume_tests)
  find_package(JPEG REQUIRED)
  find_package(TIFF REQUIRED)
  find_package(PNG REQUIRED)
  set(vr_volume_camera_sources
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_camera_action.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_camera_body.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_measure_table.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_measure_action.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page_camera.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page_measure.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_config_camera.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_camera_sources})
  set_source_files_properties(${vr_volume_camera_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_vr_volume_tests PRIVATE vrmeasure picture_export plugin_common JPEG::JPEG TIFF::TIFF PNG::PNG)
endif()
