# Naming the system makes CMake treat the build as a cross build even with
# the host's own compiler: the cross path of the tree, without another
# toolchain.
set(CMAKE_SYSTEM_NAME ${CMAKE_HOST_SYSTEM_NAME})
