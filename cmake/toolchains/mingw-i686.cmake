# Cross-builds the kit for Windows (i686) with Debian's mingw-w64, posix thread model
# (std::thread and std::mutex need it). SQLite and GoogleTest for this target are built
# by scripts/windows_build.sh into <build>/deps, which it passes as ZENT_WIN_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZENT_MINGW_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${ZENT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENT_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${ZENT_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump of the target")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENT_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENT_MINGW_TRIPLET} ${ZENT_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
