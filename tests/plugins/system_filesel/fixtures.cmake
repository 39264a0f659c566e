# The stand-in plug-in of the file and selection tests, in a tree of its own
# (the tests copy it into their install tree).
set(filesel_fixture_root ${CMAKE_BINARY_DIR}/tests/plugin_fixtures/filesel)
vorlan_plugin(fs_stand_in CATEGORY System OUTPUT_DIR ${filesel_fixture_root}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_module.cpp)
foreach(src IN LISTS plugin_tests)
  get_filename_component(folder ${src} DIRECTORY)
  if(folder STREQUAL CMAKE_CURRENT_LIST_DIR)
    get_filename_component(stem ${src} NAME_WE)
    add_dependencies(plugins_system_filesel_${stem} fs_stand_in)
    target_compile_definitions(plugins_system_filesel_${stem} PRIVATE
      FILESEL_FIXTURE_DIR="${filesel_fixture_root}/Pomu_System/")
  endif()
endforeach()
