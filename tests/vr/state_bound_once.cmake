# The headset modes' shared state is bound in one place each: `$CUDA_FLAG`
# through the GPU variables' typed table (core/gpu_volume/cuda_vars.h), the
# modes' `$VR_` variables through theirs (vr/modes/common/vr_vars.h), and no
# `$CUDA_FLAG` word is made from a number instead of the bits' names
# (core/model/pipeline_words.h). Run as a test: cmake -DSOURCE_DIR=<tree> -P.
#
# Named here as well: the owners' registrations (the GPU module, the
# sculpting mode's variable table, the volume mode's own `$VR_DATA_`), the
# frame clock's name that the sculpting mode answers, and the configuration
# pages, which read and write a setting through the variable service (its
# type word and its owner's change call) as they do every module's.
cmake_minimum_required(VERSION 3.25)

set(folders platform support imgconv widgets gpu core plugin_api panels vr plugins host)
set(patterns)
foreach(folder IN LISTS folders)
  foreach(ext cpp h cu inc)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${patterns})

set(vr_allowed
  plugin_api/names/vr_mode_names.h
  plugin_api/names/vr_volume_names.h
  vr/modes/common/vr_vars.h
  vr/modes/common/vr_frame_clock.h
  vr/modes/sculpt/sculpt_script.cpp
  vr/modes/volume/volume_var_table.cpp)
set(flag_allowed
  plugin_api/names/system_gpu_names.h
  core/gpu_volume/cuda_vars.cpp
  plugins/system/system_gpu/gpu_module.cpp)

set(found "")
foreach(path IN LISTS sources)
  file(READ ${SOURCE_DIR}/${path} text)
  if(NOT path IN_LIST vr_allowed AND NOT path MATCHES "^plugins/config/")
    string(REGEX MATCHALL "var_names::VR_[A-Z_]+|\"\\$VR_[A-Z_]+" hits "${text}")
    foreach(hit IN LISTS hits)
      string(APPEND found "\n  ${path}: the `$VR_` variable ${hit} by name")
    endforeach()
  endif()
  if(NOT path IN_LIST flag_allowed)
    string(REGEX MATCHALL "var_names::CUDA_FLAG[^_A-Z]|\"\\$CUDA_FLAG\"" hits "${text}")
    foreach(hit IN LISTS hits)
      string(APPEND found "\n  ${path}: `$CUDA_FLAG` by name")
    endforeach()
  endif()
  if(NOT path STREQUAL "core/model/pipeline_words.h")
    string(REGEX MATCHALL "Cuda_Flag_Word *[({] *[0-9][^)}]*" hits "${text}")
    foreach(hit IN LISTS hits)
      string(APPEND found "\n  ${path}: a `$CUDA_FLAG` bit as a number: ${hit}")
    endforeach()
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "Bound outside the typed tables:${found}")
endif()
