#!/usr/bin/env bash
# Cross-builds the kit for Windows, x86_64 (build-win64/) and i686 (build-win32/), with
# Debian's mingw-w64. Installs the cross compilers and wine when missing, and builds what
# the Windows side needs that Debian does not ship for mingw into each build tree:
# SQLite from Debian's source package and GoogleTest from /usr/src/googletest.
# Nothing of it is committed, and the machine's apt configuration is left untouched.
#   scripts/windows_build.sh [x86_64|i686]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 dpkg-dev tcl
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "windows_build: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

jobs=${ZENT_JOBS:-$(nproc)}
[ "$jobs" -le 2 ] || jobs=2

# Debian's SQLite source, fetched once into build-windeps/ through an apt configuration of
# our own that adds the deb-src lines beside the machine's sources (which it only reads).
sqlite_amalgamation() {
  local work=$root/build-windeps
  local out=$work/sqlite-amalgamation
  if [ -f "$out/sqlite3.c" ]; then
    echo "$out"
    return
  fi
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -e 's/^Types:.*/Types: deb-src/' "$f"
      echo
    done
  } >"$work/apt/sources.list.d/src.sources"
  : >"$work/apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/sources.list"
  fi
  cat >"$work/apt/apt.conf" <<EOF
Dir::Etc::sourcelist "$work/apt/sources.list";
Dir::Etc::sourceparts "$work/apt/sources.list.d";
Dir::State::lists "$work/apt/lists";
Dir::Cache "$work/apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
EOF
  export APT_CONFIG=$work/apt/apt.conf
  apt-get -o Debug::NoLocking=1 update >&2
  rm -rf "$work/src"
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get -o Debug::NoLocking=1 source sqlite3 >&2)
  unset APT_CONFIG
  local dir
  dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
  # The amalgamation is generated from the source tree by its own build (it needs tclsh).
  mkdir -p "$work/src/gen"
  (cd "$work/src/gen" && "$dir/configure" --disable-tcl >&2 && make -j "$jobs" sqlite3.c >&2)
  mkdir -p "$out"
  cp "$work/src/gen/sqlite3.c" "$work/src/gen/sqlite3.h" "$out/"
  echo "$out"
}

# SQLite and GoogleTest for one architecture, installed into <build>/deps.
build_deps() {
  local arch=$1 build=$2 amalgamation=$3
  local deps=$build/deps cc=$arch-w64-mingw32-gcc-posix ar=$arch-w64-mingw32-ar
  mkdir -p "$deps/include" "$deps/lib"
  if [ ! -f "$deps/lib/libsqlite3.a" ]; then
    $cc -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c \
      "$amalgamation/sqlite3.c" -o "$deps/sqlite3.o"
    $ar rcs "$deps/lib/libsqlite3.a" "$deps/sqlite3.o"
    cp "$amalgamation/sqlite3.h" "$deps/include/"
  fi
  if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$deps/gtest-build" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
      -Dgtest_disable_pthreads=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$deps/gtest-build" -j "$jobs" >/dev/null
    cmake --install "$deps/gtest-build" >/dev/null
  fi
}

archs=("$@")
[ "${#archs[@]}" -gt 0 ] || archs=(x86_64 i686)
amalgamation=$(sqlite_amalgamation)
for arch in "${archs[@]}"; do
  case $arch in
    x86_64) build=$root/build-win64 ;;
    i686) build=$root/build-win32 ;;
    *) echo "windows_build: unknown architecture $arch" >&2; exit 2 ;;
  esac
  build_deps "$arch" "$build" "$amalgamation"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DZENT_WIN_DEPS="$build/deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENT_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
done
