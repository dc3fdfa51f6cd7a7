# Cross-compiling for 64-bit ARM Linux with Debian's aarch64 toolchain, against the C and C++
# libraries that come with it (/usr/aarch64-linux-gnu). Programs that the build runs, the test
# programs among them, run under qemu-user with that folder as their root for the dynamic loader
# and the shared libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VORN_CROSS_TRIPLE aarch64-linux-gnu)
set(VORN_CROSS_ROOT /usr/${VORN_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${VORN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VORN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${VORN_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at aarch64 libraries (there are none: nothing built for this machine is
# taken for them).
set(ENV{PKG_CONFIG_LIBDIR} ${VORN_CROSS_ROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(VORN_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(VORN_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_QEMU_AARCH64} -L ${VORN_CROSS_ROOT})
endif()
