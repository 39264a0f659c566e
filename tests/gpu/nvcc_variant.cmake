# Configures the device libraries (gpu_access, gpu_dispatch and the headset
# brush's vr_sculpt_gpu) with nvcc (VORLAN_CUDA=ON) in their own build folder
# and builds what nvcc changes, compile and link only: there is no device to
# run it on. gpu_access is built and linked whole (it needs only utilcore
# below it). The other two libraries' own sources are compiled, the kernels
# by nvcc and the rest by the host compiler with VORLAN_CUDA, and their
# objects are linked into a shared object beside gpu_access, so a symbol the
# two compilers disagree on still stops it; the core under it is the same
# code the main build compiles, and building it a second time here cost two
# thirds of this check.
# Arguments: -DSOURCE_DIR=... -DBINARY_DIR=... -DNVCC=...
get_filename_component(cuda_bin ${NVCC} DIRECTORY)
set(ENV{PATH} "${cuda_bin}:$ENV{PATH}")
if(NOT EXISTS ${BINARY_DIR}/build.ninja)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja -DVORLAN_CUDA=ON -DVORLAN_TESTS=OFF
            -DVORLAN_BENCH=OFF -DCMAKE_CUDA_COMPILER=${NVCC}
    RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the nvcc build failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target gpu_access RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building gpu_access with nvcc failed")
endif()

# The objects of gpu_dispatch and vr_sculpt_gpu, as the variant's own build
# file names them.
file(STRINGS ${BINARY_DIR}/CMakeCache.txt make_program REGEX "^CMAKE_MAKE_PROGRAM:")
string(REGEX REPLACE "^[^=]*=" "" make_program "${make_program}")
execute_process(COMMAND ${make_program} -C ${BINARY_DIR} -t targets all
  OUTPUT_VARIABLE ninja_targets RESULT_VARIABLE listed)
string(REGEX MATCHALL "[^\n:]*CMakeFiles/(gpu_dispatch|vr_sculpt_gpu)\\.dir/[^:\n]*\\.o" objects "${ninja_targets}")
list(REMOVE_DUPLICATES objects)
list(LENGTH objects object_count)
if(NOT listed EQUAL 0 OR object_count LESS 10)
  message(FATAL_ERROR "the nvcc build lists ${object_count} objects of gpu_dispatch and vr_sculpt_gpu")
endif()
execute_process(COMMAND ${make_program} -C ${BINARY_DIR} ${objects} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "compiling gpu_dispatch and vr_sculpt_gpu with nvcc failed")
endif()

file(STRINGS ${BINARY_DIR}/CMakeCache.txt cxx REGEX "^CMAKE_CXX_COMPILER:")
string(REGEX REPLACE "^[^=]*=" "" cxx "${cxx}")
# The runtime the variant's own configure found: nvcc's folder says nothing
# of where the toolkit keeps its libraries (lib64, lib, targets/...).
file(STRINGS ${BINARY_DIR}/CMakeCache.txt cudart REGEX "^CUDA_cudart_LIBRARY:")
string(REGEX REPLACE "^[^=]*=" "" cudart "${cudart}")
if(NOT EXISTS "${cudart}")
  message(FATAL_ERROR "the nvcc build found no CUDA runtime library (CUDA_cudart_LIBRARY='${cudart}')")
endif()
set(object_paths "")
foreach(o IN LISTS objects)
  list(APPEND object_paths ${BINARY_DIR}/${o})
endforeach()
execute_process(COMMAND ${cxx} -shared -o ${BINARY_DIR}/gpu_dispatch_objects.so ${object_paths}
                        ${BINARY_DIR}/bin/libgpu_access.so ${cudart}
  RESULT_VARIABLE linked)
if(NOT linked EQUAL 0)
  message(FATAL_ERROR "linking the nvcc objects of gpu_dispatch and vr_sculpt_gpu failed")
endif()
