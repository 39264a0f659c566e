# The headset mode's tests drive the simulated headset directly (its control
# is linked, the loader finds the same library beside itself), load the
# build of the mode that is not installed from its own folder, and test the
# drawing the two headset modes share through vr_common itself.
if(TARGET plugins_vr_sculpt_tests)
  target_link_libraries(plugins_vr_sculpt_tests PRIVATE vorlan_headset vorlan_headset_sim vorlan_gl vr_common)
  target_compile_definitions(plugins_vr_sculpt_tests PRIVATE VORLAN_VR_SCULPT_BIN="${VORLAN_VR_SCULPT_DIR}/"
    VORLAN_VR_SCULPT_B_BIN="${VORLAN_VR_SCULPT_B_DIR}/" VORLAN_TEST_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/")
  # One test reads the controller files the build writes into bin/Icons/.
  if(TARGET vorlan_icon_files)
    add_dependencies(plugins_vr_sculpt_tests vorlan_icon_files)
  endif()
  # The Keys page is the mode's own: its test builds the page's source over
  # the session and binding variables the test makes (test_vr_page_keys.cpp).
  set(vr_keys_page ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_page_keys.cpp)
  target_sources(plugins_vr_sculpt_tests PRIVATE ${vr_keys_page})
  set_source_files_properties(${vr_keys_page} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
if(TARGET plugins_vr_sculpt_tests)
  # Pictures the tests keep for a person to look at.
  target_compile_definitions(plugins_vr_sculpt_tests PRIVATE VORLAN_VR_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/")
  # The overlays' line arithmetic and the ROI page's are the mode's own (vr/modes/sculpt), built
  # into the tests beside it: the plug-in exports none of it.
  target_sources(plugins_vr_sculpt_tests PRIVATE ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_overlay_lines.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_roi_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_roi_page.cpp ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_mask_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_mask_page.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_proj_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_proj_page.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_fill_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_fill_page.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_rot_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_rot_page.cpp)
  target_link_libraries(plugins_vr_sculpt_tests PRIVATE roi_logic gpu_dispatch)
  # The rotation page's worker resamples through the mode's GPU step.
  target_link_libraries(plugins_vr_sculpt_tests PRIVATE vr_sculpt_gpu)
endif()
if(TARGET plugins_vr_sculpt_tests)
  # The Cleanup page and its rules, over the headset pick.
  target_sources(plugins_vr_sculpt_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_clean_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/sculpt/sculpt_clean_page.cpp)
  target_link_libraries(plugins_vr_sculpt_tests PRIVATE vr_sculpt_gpu)
endif()

# The instruction pictures' reading and composition once more with their own
# sources under AddressSanitizer (not beside another sanitizer), so every
# build checks them for writes past a buffer.
if(TARGET vr_common AND NOT VORLAN_SANITIZE)
  set(vr_room_bounded_sources
    ${PROJECT_SOURCE_DIR}/vr/modes/common/vr_inst_panels.cpp ${PROJECT_SOURCE_DIR}/vr/modes/common/vr_picture.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/common/vr_room_state.cpp ${PROJECT_SOURCE_DIR}/vr/modes/common/vr_room_geometry.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/common/vr_keys.cpp)
  add_executable(vr_room_test_bounded_asan ${CMAKE_CURRENT_LIST_DIR}/bounded_vr_room.cpp ${vr_room_bounded_sources})
  target_include_directories(vr_room_test_bounded_asan PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vr_room_test_bounded_asan PRIVATE vorlan_testkit vorlan_core widgetkit vorlan_canvas utilcore
    GTest::gtest_main)
  vorlan_asan_test(vr_room_test_bounded_asan LABEL plugins)
endif()
