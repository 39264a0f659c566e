# The headset mode's tests drive the simulated headset directly (its control
# is linked, the loader finds the same library beside itself), load the
# build of the mode that is not installed from its own folder, and test the
# drawing the two headset modes share through vr_common itself.
if(TARGET plugins_vr_sculpt_tests)
  target_link_libraries(plugins_vr_sculpt_tests PRIVATE vorlan_headset vorlan_headset_sim vorlan_gl vr_common)
  target_compile_definitions(plugins_vr_sculpt_tests PRIVATE VORLAN_VR_SCULPT_BIN="${VORLAN_VR_SCULPT_DIR}/"
    VORLAN_VR_SCULPT_B_BIN="${VORLAN_VR_SCULPT_B_DIR}/")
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
endif()
