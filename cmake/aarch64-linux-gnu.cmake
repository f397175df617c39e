# Cross build for arm64 Linux with Debian's cross compiler and the arm64 (multiarch) development
# packages:  cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Packages, libraries and headers from the arm64 multiarch directories; the build machine's own
# programs (moc, pkg-config) run as they are.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Test programs run under qemu-user with the loader and libraries of the arm64 multiarch
# packages (libc6:arm64). Not with "-L /usr/aarch64-linux-gnu", the cross compiler's own C
# library: under qemu 7.2 a thread never starts with that one.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
