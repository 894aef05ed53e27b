# What the build's own programs make, taken from a native build of this tree
# (PELMORA_HOST_BUILD, built with `make build`): the atlas's source, the demo
# pairs and the icons. They are host programs: nothing runs under emulation.
set(PELMORA_HOST_BUILD "" CACHE PATH "A native build of this tree, for the build's own outputs")
set(host_atlas ${PELMORA_HOST_BUILD}/generated/AtlasData.cpp)
if(NOT EXISTS ${host_atlas})
  message(FATAL_ERROR "PELMORA_HOST_BUILD (${PELMORA_HOST_BUILD}) holds no atlas: build the "
                      "game natively first (make build) and name its folder")
endif()
set(PELMORA_ATLAS_SOURCE ${CMAKE_BINARY_DIR}/generated/AtlasData.cpp)
configure_file(${host_atlas} ${PELMORA_ATLAS_SOURCE} COPYONLY)
add_custom_target(atlas_generated)
set(PELMORA_DEMO_PAIRS)
foreach(name HARU HOSHI NAMI)
  list(APPEND PELMORA_DEMO_PAIRS ${PELMORA_HOST_BUILD}/bin/${name}.PMD)
endforeach()
set(PELMORA_ICON_DIR ${PELMORA_HOST_BUILD}/desktop/icons)
