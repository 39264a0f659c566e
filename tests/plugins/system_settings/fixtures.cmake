# The undo test stands in for the GPU pipeline: the program exports its own
# Fct_Cuda_Dispatch, which the loaded undo module then finds.
if(TARGET plugins_system_settings_test_undo_module)
  set_target_properties(plugins_system_settings_test_undo_module PROPERTIES ENABLE_EXPORTS ON)
endif()
