# A cross build (for Windows, for the browser) cannot run the build-time
# generators, which are host programs: it takes their outputs from a native
# build of the same tree (make build makes one) and copies each to where a
# native build would have written it, so the rest of the tree reads them from
# the same places. A newer host output is copied again at the next build.
#
#   -DPELMORA_HOST_BUILD=<native build folder>
set(PELMORA_HOST_BUILD "" CACHE PATH
  "Native build folder whose generated files (CP932 tables, atlas, demo pairs, icons) a cross build takes")
if(NOT PELMORA_HOST_BUILD)
  message(FATAL_ERROR "A cross build takes the generated files of a native build: build one "
    "first (make build) and give its folder as -DPELMORA_HOST_BUILD=<folder>")
endif()
get_filename_component(host_build "${PELMORA_HOST_BUILD}" ABSOLUTE)

# Adds `target`, which copies each of the given paths (relative to a build
# folder) from the host build into this one.
function(pelmora_from_host target)
  set(copies)
  foreach(path ${ARGN})
    set(from ${host_build}/${path})
    if(NOT EXISTS ${from})
      message(FATAL_ERROR "${from} is missing: build the native tree first (make build BUILD=${PELMORA_HOST_BUILD})")
    endif()
    set(to ${CMAKE_BINARY_DIR}/${path})
    add_custom_command(
      OUTPUT ${to}
      COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to}
      DEPENDS ${from}
      COMMENT "Taking ${path} from the host build"
      VERBATIM)
    list(APPEND copies ${to})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copies})
  string(REPLACE ";" ", " taken "${ARGN}")
  message(STATUS "From the host build ${host_build}: ${taken}")
endfunction()

# The Shift-JIS tables, compiled into the desktop layer.
set(PELMORA_CP932_SOURCE ${CMAKE_BINARY_DIR}/generated/Cp932Table.cpp)
pelmora_from_host(cp932_generated generated/Cp932Table.cpp)

# The atlas source, compiled into the game.
set(PELMORA_ATLAS_SOURCE ${CMAKE_BINARY_DIR}/generated/AtlasData.cpp)
pelmora_from_host(atlas_generated generated/AtlasData.cpp)

# The demo pairs, packed into the program folder.
file(RELATIVE_PATH bin_from_build ${CMAKE_BINARY_DIR} ${PELMORA_BIN_DIR})
set(pairs)
set(pair_paths)
foreach(name ${PELMORA_DEMO_PAIR_NAMES})
  string(TOUPPER ${name} upper)
  list(APPEND pair_paths ${bin_from_build}/${upper}.PMD)
  list(APPEND pairs ${PELMORA_BIN_DIR}/${upper}.PMD)
endforeach()
pelmora_from_host(demo_pairs ${pair_paths})
set_property(GLOBAL PROPERTY PELMORA_DEMO_PAIRS ${pairs})

# The icons and the screenshots drawn from the game's own art.
set(PELMORA_ICON_DIR ${CMAKE_BINARY_DIR}/desktop/icons)
set(PELMORA_SHOT_DIR ${CMAKE_BINARY_DIR}/desktop/screenshots)
set(art desktop/screenshots/play.png desktop/screenshots/level.png)
foreach(size ${PELMORA_ICON_SIZES})
  list(APPEND art desktop/icons/${size}.png)
endforeach()
pelmora_from_host(desktop_art ${art})
