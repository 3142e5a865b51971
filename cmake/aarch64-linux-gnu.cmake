# Toolchain for 64-bit ARM Linux (a Raspberry Pi on 64-bit Raspberry Pi OS, arm64 laptops and
# servers): Debian's aarch64-linux-gnu cross compilers against the arm64 sysroot that
# scripts/arm64 makes from Debian's own packages. Its programs run here under qemu-user, with
# the sysroot's loader and libraries: ctest and the tests start them through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(WATER_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot CACHE PATH
    "The arm64 sysroot (scripts/arm64 makes it)")
get_filename_component(WATER_SYSROOT ${WATER_SYSROOT} ABSOLUTE)
set(CMAKE_SYSROOT ${WATER_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (FindGLUT asks it) reads the sysroot's .pc files, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${WATER_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${WATER_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${WATER_SYSROOT})

# -L: the sysroot's loader and libraries, in place of the machine's (which are amd64).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L ${WATER_SYSROOT})
