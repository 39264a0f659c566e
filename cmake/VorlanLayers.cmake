# The layers of the tree and the check that holds them (docs/ARCHITECTURE.md,
# "Layers and folders"). Rungs are listed lowest first; layers on one rung
# sit beside each other. Code of a layer may include the headers of its own
# layer and of the rungs below; a header of a layer beside it or above it is
# answered, for every target defined in the layer's folders, by a guard
# header of the same name holding an #error, which comes first on the
# target's include path: a wrong include stops the compile. Each target's
# links are checked the same way when the tree is configured.
#
# plugin_api/names holds only `$NAME` constants and includes nothing: it sits
# below every layer and is never guarded. Folders outside every layer
# (tests, bench, fuzz, tools) may include anything.
set(VORLAN_LAYER_RUNGS
  "platform"
  "support"
  "imgconv widgets gpu_access"
  "datawriter"
  "core"
  "plugin_api"
  "gpu_dispatch panels"
  "vr"
  "plugins"
  "host")
# The folders of each layer, relative to the source tree. A folder inside
# another layer's folder belongs to its own layer, not to the outer one
# (the longest folder that holds a path names its layer).
set(VORLAN_LAYER_FOLDER_platform platform)
set(VORLAN_LAYER_FOLDER_support support)
set(VORLAN_LAYER_FOLDER_imgconv imgconv)
set(VORLAN_LAYER_FOLDER_widgets widgets)
set(VORLAN_LAYER_FOLDER_gpu_access gpu/access)
set(VORLAN_LAYER_FOLDER_datawriter support/datawriter)
set(VORLAN_LAYER_FOLDER_core core)
set(VORLAN_LAYER_FOLDER_plugin_api plugin_api)
set(VORLAN_LAYER_FOLDER_gpu_dispatch gpu/dispatch)
set(VORLAN_LAYER_FOLDER_panels panels)
set(VORLAN_LAYER_FOLDER_vr vr)
# The VR modes are plug-ins like every other mode; only the headset kits
# under vr/lib make the vr layer.
set(VORLAN_LAYER_FOLDER_plugins plugins vr/modes)
set(VORLAN_LAYER_FOLDER_host host)
set(VORLAN_LAYER_BELOW_ALL plugin_api/names)
set(VORLAN_LAYER_GUARD_ROOT ${CMAKE_BINARY_DIR}/layer_guard)

# vorlan_layer_of(<out> <path relative to the source tree>)
# The layer a file or folder belongs to (the longest matching layer folder),
# or an empty string outside every layer.
function(vorlan_layer_of out path)
  set(found "")
  set(found_length 0)
  string(REPLACE " " ";" layers "${VORLAN_LAYER_RUNGS}")
  foreach(layer IN LISTS layers)
    foreach(folder IN LISTS VORLAN_LAYER_FOLDER_${layer})
      string(LENGTH "${folder}" length)
      if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER found_length)
        set(found ${layer})
        set(found_length ${length})
      endif()
    endforeach()
  endforeach()
  if(path STREQUAL VORLAN_LAYER_BELOW_ALL OR path MATCHES "^${VORLAN_LAYER_BELOW_ALL}/")
    set(found "")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# vorlan_layer_rung(<out> <layer>): the rung of a layer, 0 the lowest.
function(vorlan_layer_rung out layer)
  set(index 0)
  foreach(rung IN LISTS VORLAN_LAYER_RUNGS)
    string(REPLACE " " ";" members "${rung}")
    if(layer IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  message(FATAL_ERROR "vorlan_layer_rung: unknown layer '${layer}'")
endfunction()

# True when code of layer `from` may use layer `to`: its own, or a lower rung.
function(vorlan_layer_may_use out from to)
  vorlan_layer_rung(from_rung ${from})
  vorlan_layer_rung(to_rung ${to})
  if(from STREQUAL to OR to_rung LESS from_rung)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Writes a guard header only when its text changed, so that a configure run
# does not rebuild every target.
function(vorlan_layer_guard_file path text)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()

# The guard folder of every layer: <build>/layer_guard/<layer>/ holds a guard
# for each header of each layer beside or above it. Guards of headers that
# went away are removed.
function(vorlan_layer_write_guards)
  string(REPLACE " " ";" layers "${VORLAN_LAYER_RUNGS}")
  foreach(layer IN LISTS layers)
    set(headers)
    foreach(folder IN LISTS VORLAN_LAYER_FOLDER_${layer})
      file(GLOB_RECURSE more CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
           ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
      list(APPEND headers ${more})
    endforeach()
    set(headers_${layer})
    foreach(h IN LISTS headers)
      vorlan_layer_of(owner ${h})
      if(owner STREQUAL layer)
        list(APPEND headers_${layer} ${h})
      endif()
    endforeach()
  endforeach()
  foreach(layer IN LISTS layers)
    vorlan_layer_rung(rung ${layer})
    set(guard_dir ${VORLAN_LAYER_GUARD_ROOT}/${layer})
    file(MAKE_DIRECTORY ${guard_dir})
    set(written)
    foreach(other IN LISTS layers)
      vorlan_layer_may_use(allowed ${layer} ${other})
      if(allowed)
        continue()
      endif()
      vorlan_layer_rung(other_rung ${other})
      if(other_rung EQUAL rung)
        set(relation "beside")
      else()
        set(relation "below")
      endif()
      foreach(h IN LISTS headers_${other})
        vorlan_layer_guard_file(${guard_dir}/${h}
          "#error \"${layer} is ${relation} ${other}: it may not include ${h}\"\n")
        list(APPEND written ${guard_dir}/${h})
      endforeach()
    endforeach()
    file(GLOB_RECURSE stale ${guard_dir}/*)
    if(stale AND written)
      list(REMOVE_ITEM stale ${written})
    endif()
    if(stale)
      file(REMOVE ${stale})
    endif()
  endforeach()
endfunction()

# Every target defined under `dir` and its subfolders.
function(vorlan_layer_targets_under out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vorlan_layer_targets_under(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vorlan_layers_enforce()
# Called once, after every layer's folder was added: puts each layer's guard
# folder first on the include path of every target the layer defines, and
# stops the configure run when a target links a library of a layer it may
# not use.
function(vorlan_layers_enforce)
  vorlan_layer_write_guards()
  vorlan_layer_targets_under(targets ${PROJECT_SOURCE_DIR})
  # The layer of every target first, so that links can be checked.
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    vorlan_layer_of(layer "${rel}")
    set(layer_of_${t} "${layer}")
  endforeach()
  set(wrong "")
  foreach(t IN LISTS targets)
    set(layer "${layer_of_${t}}")
    if(NOT layer)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    target_include_directories(${t} BEFORE PRIVATE ${VORLAN_LAYER_GUARD_ROOT}/${layer})
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(l IN LISTS links)
      if(TARGET ${l} AND DEFINED layer_of_${l} AND layer_of_${l})
        vorlan_layer_may_use(allowed ${layer} ${layer_of_${l}})
        if(NOT allowed)
          string(APPEND wrong "  ${t} (${layer}) links ${l} (${layer_of_${l}})\n")
        endif()
      endif()
    endforeach()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "links against the layer order (cmake/VorlanLayers.cmake):\n${wrong}")
  endif()
endfunction()
