# Stand-in grouping levels for the database module tests, in a tree of their
# own (the tests copy them into their install tree).
set(db_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/system_db)
set(db_fixture_targets)
foreach(pair "study;Study" "series;Series" "acq;Acquisition" "dicomtree;DICOM Tree")
  list(GET pair 0 tag)
  list(GET pair 1 class_name)
  vorlan_plugin(db_class_${tag} CATEGORY Class_2D OUTPUT_DIR ${db_fixture_root}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fixtures/fixture_class2d.cpp LINKS vorlan_core)
  target_compile_definitions(db_class_${tag} PRIVATE "FX_CLASS_NAME=\"${class_name}\"")
  list(APPEND db_fixture_targets db_class_${tag})
endforeach()
add_dependencies(plugins_system_db_tests ${db_fixture_targets})
target_compile_definitions(plugins_system_db_tests PRIVATE DB_FIXTURE_BIN="${db_fixture_root}/")
