# Sourced by the build scripts: sets the array `launcher` to the CMake
# arguments that put ccache in front of the compilers when it is installed.
# Paths below the checkout are made relative, so that the cache is shared
# across checkouts and build folders of one machine.
# With PONDERA_COMPILE_LOG naming a file, tools/compile-times.sh goes in front
# as well and logs what every compile and link costs (see that script).
launcher=()
pondera_launch=()
if [ -n "${PONDERA_COMPILE_LOG:-}" ]; then
  pondera_launch=("$PWD/tools/compile-times.sh")
fi
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  pondera_launch+=(ccache)
fi
if [ ${#pondera_launch[@]} -gt 0 ]; then
  pondera_launch_list=$(IFS=';'; echo "${pondera_launch[*]}")
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$pondera_launch_list"
    -DCMAKE_CXX_COMPILER_LAUNCHER="$pondera_launch_list")
  if [ -n "${PONDERA_COMPILE_LOG:-}" ]; then
    launcher+=(-DCMAKE_CXX_LINKER_LAUNCHER="$PWD/tools/compile-times.sh"
      -DCMAKE_C_LINKER_LAUNCHER="$PWD/tools/compile-times.sh")
  else
    launcher+=(-UCMAKE_CXX_LINKER_LAUNCHER -UCMAKE_C_LINKER_LAUNCHER)
  fi
fi
