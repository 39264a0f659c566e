# Configures and builds the device libraries (gpu_access, gpu_dispatch and the
# headset brush's vr_sculpt_gpu) with nvcc (VORLAN_CUDA=ON) in its own
# build folder, compile and link only: there is no device to run it on.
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
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target gpu_access gpu_dispatch vr_sculpt_gpu RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building gpu_access, gpu_dispatch and vr_sculpt_gpu with nvcc failed")
endif()
