# Sourced by the build scripts: sets the array `launcher` to the CMake
# arguments that put ccache in front of the compilers when it is installed.
# Paths below the checkout are made relative, so that the cache is shared
# across checkouts and build folders of one machine.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
