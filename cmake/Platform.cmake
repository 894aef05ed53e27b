# What differs between targets lives in one folder per target under
# src/platform, each holding only what that target does differently; this
# is the one place that picks them, and the libraries each target links.
# posix/ is what the Linux desktop and the browser share.
set(platform_dir ${CMAKE_SOURCE_DIR}/src/platform)

# The base layer's part (files, folders, sleeping, text, settings) and the
# window layer's part of each folder. The browser's program is not a file:
# it has its own ProgramFolder.
set(posix_base_sources
  ${platform_dir}/posix/Files.cpp
  ${platform_dir}/posix/PreciseSleep.cpp
  ${platform_dir}/posix/ProgramArguments.cpp
  ${platform_dir}/posix/ProgramOutput.cpp
  ${platform_dir}/posix/Registry.cpp
  ${platform_dir}/posix/Signals.cpp
  ${platform_dir}/posix/UserFolders.cpp)
# The scratch folders (for the tools, not the game) read folders with
# Linux's getdents64.
set(linux_base_sources
  ${platform_dir}/posix/ProgramFolder.cpp
  ${platform_dir}/posix/ScratchFolder.cpp
  ${platform_dir}/linux/FontPath.cpp
  ${platform_dir}/linux/Storage.cpp)
# Neither X nor the page gives a window a menu of its own.
set(posix_ui_sources ${platform_dir}/posix/WindowMenu.cpp)
set(linux_ui_sources ${platform_dir}/linux/WindowSystem.cpp)
set(web_base_sources
  ${platform_dir}/web/FontPath.cpp
  ${platform_dir}/web/ProgramFolder.cpp
  ${platform_dir}/web/Storage.cpp)
set(web_ui_sources ${platform_dir}/web/WindowSystem.cpp)
set(windows_base_sources
  ${platform_dir}/windows/Files.cpp
  ${platform_dir}/windows/FontPath.cpp
  ${platform_dir}/windows/PreciseSleep.cpp
  ${platform_dir}/windows/ProgramArguments.cpp
  ${platform_dir}/windows/ProgramFolder.cpp
  ${platform_dir}/windows/ProgramOutput.cpp
  ${platform_dir}/windows/Registry.cpp
  ${platform_dir}/windows/ScratchFolder.cpp
  ${platform_dir}/windows/Signals.cpp
  ${platform_dir}/windows/UserFolders.cpp
  ${platform_dir}/windows/WideText.cpp)
set(windows_ui_sources
  ${platform_dir}/windows/MessagePump.cpp
  ${platform_dir}/windows/WindowSystem.cpp)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(PELMORA_WINDOWS ON)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(PELMORA_LINUX ON)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Emscripten")
  set(PELMORA_WEB ON)
else()
  message(FATAL_ERROR "no desktop layer for ${CMAKE_SYSTEM_NAME}")
endif()

# The libraries, under one name on every target: pelmora::SDL2,
# pelmora::SDL2_ttf, pelmora::SDL2_image. Natively Debian's -dev packages;
# for Windows and the browser the static ones that scripts/build-libs.sh
# made.
function(pelmora_library name)
  add_library(pelmora::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(pelmora::${name} INTERFACE ${ARGN})
endfunction()
if(PELMORA_WINDOWS)
  find_package(SDL2 CONFIG REQUIRED)
  # HarfBuzz, which SDL2_ttf shapes with, names the threads library.
  find_package(Threads REQUIRED)
  find_package(SDL2_ttf CONFIG REQUIRED)
  find_package(SDL2_image CONFIG REQUIRED)
  # FreeType reads compressed fonts through zlib, which its package leaves
  # out of what it links.
  find_package(ZLIB REQUIRED)
  pelmora_library(SDL2 SDL2::SDL2-static)
  pelmora_library(SDL2_ttf SDL2_ttf::SDL2_ttf-static ZLIB::ZLIB)
  pelmora_library(SDL2_image SDL2_image::SDL2_image-static)
  # The programs call no SDL_main: their own main is the entry.
  add_compile_definitions(SDL_MAIN_HANDLED UNICODE _UNICODE)
  # One file each, needing only the system's own DLLs; a release keeps no
  # symbols.
  add_link_options(-static $<$<CONFIG:Release>:-s>)
elseif(PELMORA_WEB)
  find_package(SDL2 CONFIG REQUIRED)
  find_package(Threads REQUIRED)
  find_package(SDL2_ttf CONFIG REQUIRED)
  find_package(ZLIB REQUIRED)
  pelmora_library(SDL2 SDL2::SDL2-static)
  pelmora_library(SDL2_ttf SDL2_ttf::SDL2_ttf-static ZLIB::ZLIB)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET GLOBAL SDL2_ttf)
  pkg_check_modules(SDL2IMAGE REQUIRED IMPORTED_TARGET GLOBAL SDL2_image)
  pelmora_library(SDL2 PkgConfig::SDL2)
  pelmora_library(SDL2_ttf PkgConfig::SDL2TTF)
  pelmora_library(SDL2_image PkgConfig::SDL2IMAGE)
endif()

# pelmora_target_platform(BASE UI): adds the target's files and system
# libraries to the base layer's library BASE and the window layer's UI.
function(pelmora_target_platform base ui)
  if(PELMORA_WINDOWS)
    target_sources(${base} PRIVATE ${windows_base_sources})
    target_link_libraries(${base} PRIVATE shell32 ole32 uuid advapi32)
    target_sources(${ui} PRIVATE ${windows_ui_sources})
  elseif(PELMORA_WEB)
    target_sources(${base} PRIVATE ${posix_base_sources} ${web_base_sources})
    target_sources(${ui} PRIVATE ${posix_ui_sources} ${web_ui_sources})
  else()
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    # Xlib for its error handler (SDL's own calls reach windows that are gone).
    find_package(X11 REQUIRED)
    target_sources(${base} PRIVATE ${posix_base_sources} ${linux_base_sources})
    target_link_libraries(${base} PRIVATE PkgConfig::FONTCONFIG)
    target_sources(${ui} PRIVATE ${posix_ui_sources} ${linux_ui_sources})
    target_link_libraries(${ui} PRIVATE X11::X11)
  endif()
endfunction()
