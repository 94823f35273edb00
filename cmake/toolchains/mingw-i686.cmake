# Cross-builds the kit for Windows (i686) with Debian's mingw-w64, posix thread model
# (std::thread and std::mutex need it). SQLite and GoogleTest for this target are built
# by scripts/windows_build.sh into <build>/deps, which it passes as ZENT_WIN_DEPS.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZENT_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
