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
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_table_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_measure_action.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page_camera.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page_measure.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_config_camera.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_camera_sources})
  set_source_files_properties(${vr_volume_camera_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_vr_volume_tests PRIVATE vrmeasure picture_export plugin_common JPEG::JPEG TIFF::TIFF PNG::PNG)
endif()
# The palette made again at every opening of the Measure page, once more
# with the table's and the tools' own sources under AddressSanitizer (not
# beside another sanitizer): ten openings must leave nothing behind.
if(TARGET plugins_vr_volume_tests AND NOT VORLAN_SANITIZE)
  get_property(vrmeasure_sources GLOBAL PROPERTY VRMEASURE_SOURCES)
  get_property(vrmeasure_links GLOBAL PROPERTY VRMEASURE_LINKS)
  add_executable(vr_volume_palette_asan ${CMAKE_CURRENT_LIST_DIR}/bounded_palette.cpp ${vrmeasure_sources}
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/vr_menu_measure_table.cpp ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_table_rules.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_state.cpp)
  target_include_directories(vr_volume_palette_asan PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vr_volume_palette_asan PRIVATE vorlan_testkit ${vrmeasure_links} mode_common GTest::gtest_main)
  vorlan_asan_test(vr_volume_palette_asan LABEL plugins)
endif()
# The edit and refresh workers, which the step table names: their source
# and the GPU brush they call.
if(TARGET plugins_vr_volume_tests AND TARGET vr_volume_gpu)
  set(vr_volume_thread_source ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_vr_thread.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_thread_source})
  set_source_files_properties(${vr_volume_thread_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_vr_volume_tests PRIVATE vr_volume_gpu)
endif()
# The frame, the variables and the regulation, built in as well; the tests
# also load the mode (and the sculpting mode whose variables it uses) as the
# host does and drive the simulated headset directly.
if(TARGET plugins_vr_volume_tests)
  set(vr_volume_frame_sources ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_vars.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_regulate.cpp ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_vr_draw.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_frame_sources})
  set_source_files_properties(${vr_volume_frame_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_vr_volume_tests PRIVATE vorlan_headset_sim)
  # The demo series' volume, drawn in the eyes.
  if(TARGET vorlan_phantom_core)
    target_link_libraries(plugins_vr_volume_tests PRIVATE vorlan_phantom_core)
  endif()
  target_compile_definitions(plugins_vr_volume_tests PRIVATE VORLAN_VR_VOLUME_BIN="${VORLAN_VR_VOLUME_DIR}/"
    VORLAN_VR_VOLUME_B_BIN="${VORLAN_VR_VOLUME_B_DIR}/" VORLAN_TEST_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/")
endif()
# The menu frame, the pointer, the Volume and Clip pages.
if(TARGET plugins_vr_volume_tests)
  set(vr_volume_menu_sources ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_menu.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page_rules.cpp ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_page.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_config_tab.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_clip_math.cpp ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_clip.cpp
    ${PROJECT_SOURCE_DIR}/vr/modes/volume/volume_clip_page.cpp)
  target_sources(plugins_vr_volume_tests PRIVATE ${vr_volume_menu_sources})
  set_source_files_properties(${vr_volume_menu_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(plugins_vr_volume_tests PRIVATE mode_common)
endif()
# The whole folder once more under AddressSanitizer: every test file with
# the mode's sources built in above, on the same links and definitions, so
# that opens, frames, closes and the unload of the loaded plug-ins show any
# write past a buffer, use after free or leak (the plug-ins stay as built,
# but their blocks are the sanitizer's: what one leaves behind at its
# unload is reported). Not beside another sanitizer.
if(TARGET plugins_vr_volume_tests AND TARGET vr_volume_gpu AND TARGET vorlan_phantom_core AND NOT VORLAN_SANITIZE)
  get_target_property(vr_volume_asan_sources plugins_vr_volume_tests SOURCES)
  get_target_property(vr_volume_asan_links plugins_vr_volume_tests LINK_LIBRARIES)
  get_target_property(vr_volume_asan_definitions plugins_vr_volume_tests COMPILE_DEFINITIONS)
  get_target_property(vr_volume_asan_options plugins_vr_volume_tests COMPILE_OPTIONS)
  get_target_property(vr_volume_asan_includes plugins_vr_volume_tests INCLUDE_DIRECTORIES)
  add_executable(vr_volume_asan ${vr_volume_asan_sources})
  target_include_directories(vr_volume_asan PRIVATE ${PROJECT_SOURCE_DIR})
  if(vr_volume_asan_includes)
    target_include_directories(vr_volume_asan PRIVATE ${vr_volume_asan_includes})
  endif()
  target_link_libraries(vr_volume_asan PRIVATE ${vr_volume_asan_links})
  # The artefacts of this run go apart from the plain run's, which may run
  # at the same time.
  list(FILTER vr_volume_asan_definitions EXCLUDE REGEX "^(VORLAN_TEST_ARTEFACTS|VORLAN_VR_VOLUME_ARTEFACTS)=")
  target_compile_definitions(vr_volume_asan PRIVATE ${vr_volume_asan_definitions}
    VORLAN_TEST_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/asan/"
    VORLAN_VR_VOLUME_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts/asan/vr_volume_pages/")
  if(vr_volume_asan_options)
    target_compile_options(vr_volume_asan PRIVATE ${vr_volume_asan_options})
  endif()
  get_property(vr_volume_asan_plugins GLOBAL PROPERTY VORLAN_PLUGINS)
  if(vr_volume_asan_plugins)
    add_dependencies(vr_volume_asan ${vr_volume_asan_plugins})
  endif()
  vorlan_asan_test(vr_volume_asan LABEL plugins)
endif()
