# Every area of the core was linked alone: DIR holds libcore_layer_<area>.so
# for each area of AREAS.
if(NOT AREAS)
  message(FATAL_ERROR "no core areas given")
endif()
foreach(area IN LISTS AREAS)
  if(NOT EXISTS "${DIR}/libcore_layer_${area}.so")
    message(FATAL_ERROR "core/${area} was not linked alone: ${DIR}/libcore_layer_${area}.so is missing")
  endif()
endforeach()
list(LENGTH AREAS count)
message(STATUS "${count} core areas linked alone")
