# What differs between targets lives in one folder per target under
# src/platform, each holding only what that target does differently; this
# is the one place that picks them. posix/ is what the Linux desktop and the
# browser share.
set(platform_dir ${CMAKE_SOURCE_DIR}/src/platform)

# The base layer's part (files, folders, sleeping, text) and the window
# layer's part of each folder.
set(posix_base_sources
  ${platform_dir}/posix/Files.cpp
  ${platform_dir}/posix/PreciseSleep.cpp
  ${platform_dir}/posix/ProgramFolder.cpp
  ${platform_dir}/posix/ScratchFolder.cpp
  ${platform_dir}/posix/Signals.cpp
  ${platform_dir}/posix/UserFolders.cpp)
set(linux_base_sources ${platform_dir}/linux/FontPath.cpp)
set(linux_ui_sources ${platform_dir}/linux/WindowSystem.cpp)

# pelmora_target_platform(BASE UI): adds the target's files and system
# libraries to the base layer's library BASE and the window layer's UI.
function(pelmora_target_platform base ui)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    # Xlib for its error handler (SDL's own calls reach windows that are gone).
    find_package(X11 REQUIRED)
    target_sources(${base} PRIVATE ${posix_base_sources} ${linux_base_sources})
    target_link_libraries(${base} PRIVATE PkgConfig::FONTCONFIG)
    target_sources(${ui} PRIVATE ${linux_ui_sources})
    target_link_libraries(${ui} PRIVATE X11::X11)
  else()
    message(FATAL_ERROR "no desktop layer for ${CMAKE_SYSTEM_NAME}")
  endif()
endfunction()
