# Fails when a source file of the tree declares a weak symbol: a missing
# definition must fail the link, not turn into a silent no-op. Run with
# -DROOT=<source tree>.
set(folders platform support imgconv widgets gpu core plugins host tools bench fuzz tests)
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cu ${ROOT}/${folder}/*.c)
  foreach(f IN LISTS files)
    file(STRINGS ${f} hits REGEX "__attribute__ *\\(\\( *weak|#pragma +weak")
    if(hits)
      string(APPEND found "${f}: ${hits}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "weak declarations:\n${found}")
endif()
