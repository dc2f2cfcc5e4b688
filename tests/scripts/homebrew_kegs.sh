#!/usr/bin/env bash
# The Mac commands (scripts/run.sh, scripts/test.sh) against Qt laid out as Homebrew ships
# it: one keg per formula (qtbase, qttools, googletest) under Cellar/, each linked into the
# Homebrew prefix as `brew link` does, made here from this machine's Qt CMake packages.
# Stand-ins for uname (Darwin), brew, sysctl, open, ifconfig and sudo come first on PATH; a
# stand-in cmake passes every configure to the real one and records the build instead of
# running it (the build itself is the macOS CI job's), and a stand-in ctest records the run.
# Each script must configure for real, with Qt and every component it names, and GoogleTest,
# found in the Homebrew prefix.   homebrew_kegs.sh SOURCE_DIR
# Exits 77 (skipped) where this machine has no Qt CMake packages to lay out.
set -euo pipefail
src=$(realpath "$1")
arch=$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
system_cmake=/usr/lib/$arch/cmake
if [[ ! -f $system_cmake/Qt6/Qt6Config.cmake || ! -d $system_cmake/Qt6LinguistTools ]]; then
  echo "SKIP: Qt's CMake packages are not in $system_cmake (qt6-base-dev, qt6-tools-dev)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/homebrew
log=$work/commands.log
: >"$log"

# A keg: what one formula installs, under Cellar/NAME/VERSION. Its CMake packages are
# copies (Qt's resolve symbolic links to their own install folder); everything they point
# at (libraries, headers, tools) is linked to this machine's files at the same places.
keg() {
  echo "$prefix/Cellar/$1/$2"
}
add_packages() { # keg package-folder...
  local dir=$1/lib/$arch/cmake
  shift
  mkdir -p "$dir"
  for package in "$@"; do cp -rL "$system_cmake/$package" "$dir/"; done
}
add_links() { # keg path... (each path linked from the keg to the same path under /usr)
  local keg=$1 path
  shift
  for path in "$@"; do
    mkdir -p "$(dirname "$keg/$path")"
    ln -s "/usr/$path" "$keg/$path"
  done
}

qtbase=$(keg qtbase 6.4.2)
qttools=$(keg qttools 6.4.2)
googletest=$(keg googletest 1.12.1)
tools_packages=()
base_packages=()
for dir in "$system_cmake"/Qt6*/; do
  name=$(basename "$dir")
  case $name in
    Qt6Designer* | Qt6Help | Qt6Linguist* | Qt6Tools* | Qt6UiPlugin | Qt6UiTools)
      tools_packages+=("$name")
      ;;
    *) base_packages+=("$name") ;;
  esac
done
add_packages "$qtbase" "${base_packages[@]}"
add_packages "$qttools" "${tools_packages[@]}"
add_packages "$googletest" GTest
add_links "$qtbase" "include/$arch/qt6" lib/qt6 "lib/$arch/qt6" "lib/$arch/metatypes"
# Qt's tools in bin that its CMake packages name (qmake6; from Qt 6.8 on qtpaths6 too).
for tool in /usr/bin/"$arch"-q*; do add_links "$qtbase" "bin/$(basename "$tool")"; done
for lib in /usr/lib/"$arch"/libQt6*; do add_links "$qtbase" "lib/$arch/$(basename "$lib")"; done
add_links "$googletest" include/gtest include/gmock
for lib in /usr/lib/"$arch"/lib{gtest,gmock}*.a; do
  add_links "$googletest" "lib/$arch/$(basename "$lib")"
done

# brew link KEG: a folder Homebrew always makes (bin, lib, include, lib/cmake: here with this
# machine's architecture folder) is a real folder; any other is one relative link to the
# keg's while no other keg has it, and becomes a real folder of links once a second keg does.
always_real() {
  case $1 in
    bin | lib | include | lib/"$arch" | include/"$arch" | lib/"$arch"/cmake) return 0 ;;
    *) return 1 ;;
  esac
}
link_into() { # keg-folder prefix-relative-folder
  local from=$1 rel=$2 entry name to other
  for entry in "$from"/*; do
    name=${entry##*/}
    to=$prefix/${rel:+$rel/}$name
    if always_real "${rel:+$rel/}$name"; then
      mkdir -p "$to"
      link_into "$entry" "${rel:+$rel/}$name"
    elif [[ ! -e $to && ! -L $to ]]; then
      ln -sr "$entry" "$to"
    elif [[ -L $to && -d $to && -d $entry ]]; then
      other=$(realpath -s "$(dirname "$to")/$(readlink "$to")")
      rm "$to"
      mkdir "$to"
      link_into "$other" "${rel:+$rel/}$name"
      link_into "$entry" "${rel:+$rel/}$name"
    elif [[ -d $to && ! -L $to && -d $entry ]]; then
      link_into "$entry" "${rel:+$rel/}$name"
    else
      echo "brew link: $to already exists" >&2
      exit 1
    fi
  done
}
mkdir -p "$prefix/opt"
for k in "$qtbase" "$qttools" "$googletest"; do
  link_into "$k" ""
  ln -sr "$k" "$prefix/opt/$(basename "$(dirname "$k")")"
done

# The stand-ins, each recording how it was called.
bin=$work/bin
mkdir -p "$bin"
stand_in() { # name body
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stand_in uname 'if [[ $* == -s ]]; then echo Darwin; else exec /usr/bin/uname "$@"; fi'
stand_in brew "prefix=$prefix"'
case $1 in
  --prefix) echo "$prefix${2:+/opt/$2}" ;;
  list) [[ -d $prefix/Cellar/$3 ]] && echo "$3 $(ls "$prefix/Cellar/$3")" ;;
  install) mkdir -p "$prefix/Cellar/$2/1.0" ;;
  *) echo "brew stand-in: $*?" >&2; exit 1 ;;
esac'
stand_in sysctl '[[ $* == "-n hw.ncpu" ]] && echo 2'
stand_in open 'exit 0'
stand_in ifconfig 'if [[ $* == lo0 ]]; then printf "lo0: flags=8049<UP,LOOPBACK,RUNNING,MULTICAST> mtu 16384\n\tinet 127.0.0.1 netmask 0xff000000\n"; fi'
stand_in sudo '[[ $1 == -n ]] && shift; exec "$@"'
real_cmake=$(command -v cmake)
real_ctest=$(command -v ctest)
stand_in cmake "if [[ \${1:-} == --build ]]; then exit 0; fi; exec $real_cmake \"\$@\""
stand_in ctest "exec $real_ctest --version >/dev/null"

# A copy of the source tree: the scripts build inside the tree they are in.
tree=$work/tree
mkdir -p "$tree"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$tree"

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# found_in_prefix BUILD-DIR PACKAGE...: each package's folder in the cache is the prefix's.
found_in_prefix() {
  local build=$1 package dir
  shift
  for package in "$@"; do
    dir=$(sed -n "s|^${package}_DIR:[A-Z]*=||p" "$tree/$build/CMakeCache.txt" 2>/dev/null || true)
    if [[ $dir == "$prefix/lib/"* ]]; then
      echo "ok   $build: $package from ${dir#"$work"/}"
    else
      fail "$build: $package found at '${dir}', not in the Homebrew prefix $prefix/lib"
    fi
  done
}

# run.sh: configures the program's build, builds the program, opens the bundle.
if out=$(cd "$work" && PATH=$bin:$PATH "$tree/scripts/run.sh" 2>&1); then
  echo "ok   run.sh configured"
  found_in_prefix build/run Qt6 Qt6Widgets Qt6LinguistTools
  grep -qxF "cmake --build --preset run --target norvale-finder -j2" "$log" ||
    fail "run.sh: no build of the program: $(grep '^cmake --build' "$log")"
  grep -qxF "open -W build/run/main/Norvale Finder.app" "$log" ||
    fail "run.sh: the bundle was not opened: $(grep '^open' "$log")"
else
  fail "run.sh: $out"
fi

# test.sh: gives lo0 its addresses, configures every test, builds, runs CTest, and says
# how to take the addresses away again.
: >"$log"
if out=$(cd "$work" && PATH=$bin:$PATH "$tree/scripts/test.sh" 2>&1); then
  echo "ok   test.sh configured"
  found_in_prefix build/dev Qt6 Qt6Widgets Qt6LinguistTools Qt6Test GTest
  grep -q '^NF_BUILD_TESTS:BOOL=ON$' "$tree/build/dev/CMakeCache.txt" ||
    fail "test.sh: the tests are not configured"
  aliases=$(grep -c '^ifconfig lo0 alias 127\.0\.0\.[0-9]* up$' "$log" || true)
  ((aliases == 255)) || fail "test.sh: $aliases lo0 aliases made, not 255"
  grep -qE '^ctest --preset dev' "$log" || fail "test.sh: CTest was not run"
  if grep -qF 'sudo ifconfig lo0 -alias 127.0.0.$n' <<<"$out"; then
    echo "ok   test.sh says how to remove the lo0 aliases"
  else
    fail "test.sh does not say how to remove the lo0 aliases: $out"
  fi
else
  fail "test.sh: $out"
fi

exit $((failures > 0))
