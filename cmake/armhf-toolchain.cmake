# Cross build for the board: 32-bit ARM, hard float, Debian multiarch (armhf).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
# Test executables run through qemu-arm (package qemu-user), so ctest works as usual.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The cross glibc lives under /usr/arm-linux-gnueabihf; multiarch libraries
# (libmariadb3:armhf and its dependencies) are found by qemu's fallback to /.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)

# MariaDB Connector/C for armhf through pkg-config, never the build machine's.
# VKR_ARMHF_DEV: a directory where libmariadb-dev:armhf was unpacked, for a
# machine that keeps the build machine's libmariadb-dev installed (the two
# packages cannot be installed side by side).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VKR_ARMHF_DEV)
set(_vkr_pc /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
if(VKR_ARMHF_DEV)
  set(_vkr_pc ${VKR_ARMHF_DEV}/usr/lib/arm-linux-gnueabihf/pkgconfig:${_vkr_pc})
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${_vkr_pc})

# Programs come from the build machine; libraries, headers and packages only
# from the target's multiarch directories.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
