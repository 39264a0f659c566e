# Fails when a source file outside the GPU access layer takes or leaves the
# GPU lock by hand: everyone else holds it through Access_Cuda_Hold, so that
# no way out of a step leaves the device locked. The access layer's own
# test exercises the two ends themselves. Run with -DROOT=<source tree>.
set(folders platform support imgconv widgets gpu core panels plugin_api plugins vr host tools bench fuzz tests)
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cu ${ROOT}/${folder}/*.inc)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(rel MATCHES "^gpu/access[_/]" OR rel STREQUAL "tests/gpu/test_access_lock.cpp")
      continue()
    endif()
    file(STRINGS ${f} hits REGEX "Access_Cuda_Data_(Init|End)")
    if(hits)
      string(APPEND found "${rel}: ${hits}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the GPU lock taken or left by hand outside the access layer (use Access_Cuda_Hold):\n${found}")
endif()
