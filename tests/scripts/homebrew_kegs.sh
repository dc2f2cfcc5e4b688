#!/usr/bin/env bash
# The Mac commands (scripts/run.sh, scripts/test.sh) on a simulated Apple silicon Mac of the
# given macOS version, whose Homebrew lists the given bottles of its Qt formulae in `brew info
# --json=v2` (FORMULA=TAG,TAG ...). Where it would pour a bottle of each (EXPECT homebrew):
# against Qt laid out as Homebrew ships it, one keg per formula (qtbase, qttools, googletest)
# under Cellar/, each linked into the Homebrew prefix as `brew link` does, made here from this
# machine's Qt CMake packages, built for macOS 14. Where it has no bottle of one of them
# (EXPECT official: macOS 13, or 14 once a formula is bottled for 15 and later only):
# Homebrew holds only GoogleTest, and the scripts must say so, why and how much they
# download, then fetch the official Qt with aqtinstall (stand-ins for python3's venv, pip and
# aqt, which lays out one Qt prefix) at the pins of packaging/macos/official-qt.env into the
# cache folder, once, and build for that Qt's floor (13.0).
# Stand-ins for uname (Darwin, arm64), sw_vers, brew, sysctl, open, ifconfig and sudo come first on
# PATH; a stand-in cmake passes every configure to the real one and records the build instead
# of running it (the build itself is the macOS CI job's), and a stand-in ctest records the run.
# Each script must configure for real, with Qt and every component it names, and GoogleTest,
# found where that macOS's path puts them.
#   homebrew_kegs.sh SOURCE_DIR MACOS_VERSION BOTTLES homebrew|official [FORMULAE-WITHOUT-BOTTLE]
# Exits 77 (skipped) where this machine has no Qt CMake packages to lay out.
set -euo pipefail
src=$(realpath "$1")
macos=$2
bottles=$3
official=0
[[ $4 == official ]] && official=1
missing=${5:-} # official: the formulae the scripts must name as without a bottle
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
export HOME=$work/home
cache=$HOME/Library/Caches/norvale-finder
# The pins, as the workflow and the scripts read them.
. "$src/packaging/macos/official-qt.env"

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
# qt_files KEG: Qt's headers, libraries and tools linked into a keg or a Qt prefix.
qt_files() {
  add_links "$1" "include/$arch/qt6" lib/qt6 "lib/$arch/qt6" "lib/$arch/metatypes"
  # Qt's tools in bin that its CMake packages name (qmake6; from Qt 6.8 on qtpaths6 too).
  for tool in /usr/bin/"$arch"-q*; do add_links "$1" "bin/$(basename "$tool")"; done
  for lib in /usr/lib/"$arch"/libQt6*; do add_links "$1" "lib/$arch/$(basename "$lib")"; done
}
kegs=("$googletest")
if ((official)); then
  # What aqt installs: one prefix with every module, copied in by the aqt stand-in.
  official_qt=$work/official-qt
  add_packages "$official_qt" "${base_packages[@]}" "${tools_packages[@]}"
  qt_files "$official_qt"
else
  add_packages "$qtbase" "${base_packages[@]}"
  add_packages "$qttools" "${tools_packages[@]}"
  qt_files "$qtbase"
  kegs=("$qtbase" "$qttools" "$googletest")
fi
add_packages "$googletest" GTest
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
for k in "${kegs[@]}"; do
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
stand_in uname 'case $* in -s) echo Darwin ;; -m) echo arm64 ;; *) exec /usr/bin/uname "$@" ;; esac'
stand_in sw_vers "[[ \$* == -productVersion ]] && echo $macos"
# python3 -m venv DIR: a venv whose pip records and whose aqt lays out the official Qt.
venv_tools=$work/venv-tools
mkdir -p "$venv_tools"
printf '#!/usr/bin/env bash\necho "pip $*" >>"%s"\n' "$log" >"$venv_tools/pip"
printf '#!/usr/bin/env bash\necho "aqt $*" >>"%s"\n%s\n' "$log" \
  '[[ $1 == install-qt && $6 == --outputdir ]] && mkdir -p "$7/$4" && cp -a "'"${official_qt:-}"'" "$7/$4/macos"' \
  >"$venv_tools/aqt"
chmod +x "$venv_tools/pip" "$venv_tools/aqt"
# (python3 -c, the scripts' own reading of brew's answer, is the real one.)
real_python3=$(command -v python3)
stand_in python3 "[[ \$1 == -c ]] && exec $real_python3 \"\$@\"
echo 'python3 started' >&2
if [[ \$1 == -m && \$2 == venv ]]; then mkdir -p \"\$3/bin\" && cp $venv_tools/* \"\$3/bin/\"; fi"
# What brew info --json=v2 answers: the bottles given, for every formula asked about.
python3 -c '
import json, sys
formulae = []
for given in sys.argv[1].split():
    name, _, tags = given.partition("=")
    files = {tag: {"cellar": ":any", "sha256": "0" * 64} for tag in tags.split(",") if tag}
    formulae.append({"name": name, "bottle": {"stable": {"rebuild": 0, "files": files}}})
print(json.dumps({"formulae": formulae, "casks": []}))
' "$bottles" >"$work/brew-info.json"
stand_in brew "prefix=$prefix"'
case $1 in
  --prefix) echo "$prefix${2:+/opt/$2}" ;;
  info) [[ $2 == --json=v2 ]] && cat "'"$work/brew-info.json"'" ;;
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
# found_in BUILD-DIR ROOT PACKAGE...: each package's folder in the cache is under ROOT/lib.
found_in() {
  local build=$1 root=$2 package dir
  shift 2
  for package in "$@"; do
    dir=$(sed -n "s|^${package}_DIR:[A-Z]*=||p" "$tree/$build/CMakeCache.txt" 2>/dev/null || true)
    if [[ $dir == "$root/lib/"* ]]; then
      echo "ok   $build: $package from ${dir#"$work"/}"
    else
      fail "$build: $package found at '${dir}', not under $root/lib"
    fi
  done
}
if ((official)); then
  qt_root=$cache/qt-$QT_VERSION/$QT_VERSION/macos
  target=$QT_MACOS_FLOOR
else
  qt_root=$prefix
  target=14.0
fi
# the_qt BUILD-DIR SCRIPT OUTPUT: Qt from where this macOS's path puts it, built for its floor;
# Homebrew's Qt asked for only where it has bottles; the official one fetched once, after
# saying so, at the pins.
the_qt() {
  local build=$1 script=$2 out=$3 fetched
  shift 3
  found_in "$build" "$qt_root" Qt6 Qt6Widgets Qt6LinguistTools "$@"
  grep -qx "CMAKE_OSX_DEPLOYMENT_TARGET:STRING=$target" "$tree/$build/CMakeCache.txt" ||
    fail "$script: $(grep '^CMAKE_OSX_DEPLOYMENT_TARGET' "$tree/$build/CMakeCache.txt"), not $target"
  fetched=$(grep -c '^python3 -m venv' "$log" || true)
  if ((official)); then
    if grep -qE '^brew (list --versions|install) (qtbase|qttools|qttranslations|librsvg)$' "$log"; then
      fail "$script asked Homebrew for what it has no bottle of: $(grep -E '^brew' "$log" | tr '\n' ';')"
    fi
    if [[ $script == run.sh ]]; then
      ((fetched == 1)) || fail "run.sh: python3 -m venv ran $fetched times, not once"
      told=$(sed -n '/python3 started/q;p' <<<"$out" | tr '\n' ' ')
      for said in "Homebrew has no Qt bottle for macOS $macos (no bottle of $missing for arm64;" \
        "about $QT_DOWNLOAD_MIB MiB to download, $QT_INSTALLED_GIB GiB installed"; do
        [[ $told == *"$said"* ]] || fail "run.sh did not say \"$said\" before it downloaded: $out"
      done
      grep -qxF "pip install --quiet aqtinstall==$AQTINSTALL_VERSION" "$log" ||
        fail "run.sh: aqtinstall not pinned: $(grep '^pip' "$log")"
      grep -qE "^aqt install-qt mac desktop $QT_VERSION clang_64 --outputdir $cache/" "$log" ||
        fail "run.sh: Qt not pinned or not in the cache: $(grep '^aqt' "$log")"
    else
      ((fetched == 0)) || fail "$script fetched Qt again"
    fi
  else
    ((fetched == 0)) || fail "$script started aqtinstall where Homebrew has Qt"
    grep -qx "brew list --versions qtbase" "$log" || fail "$script did not ask Homebrew for qtbase"
  fi
}

# run.sh: configures the program's build, builds the program, opens the bundle.
if out=$(cd "$work" && PATH=$bin:$PATH "$tree/scripts/run.sh" 2>&1); then
  echo "ok   run.sh configured"
  the_qt build/run run.sh "$out"
  grep -qxF "cmake --build --preset run --target norvale-finder -j2" "$log" ||
    fail "run.sh: no build of the program: $(grep '^cmake --build' "$log")"
  grep -qxF "open -W build/run/main/Norvale Finder.app" "$log" ||
    fail "run.sh: the bundle was not opened: $(grep '^open' "$log")"
  if grep -qx "brew list --versions googletest" "$log"; then fail "run.sh asked for GoogleTest"; fi
else
  fail "run.sh: $out"
fi

# test.sh: gives lo0 its addresses, configures every test, builds, runs CTest, and says
# how to take the addresses away again.
: >"$log"
if out=$(cd "$work" && PATH=$bin:$PATH "$tree/scripts/test.sh" 2>&1); then
  echo "ok   test.sh configured"
  the_qt build/dev test.sh "$out" Qt6Test
  found_in build/dev "$prefix" GTest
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

# One source for the pins: the workflow reads the same file, and the bundle's floor is Qt's.
grep -q "packaging/macos/official-qt.env >> \"\$GITHUB_ENV\"" "$src/.github/workflows/macos.yml" ||
  fail "macos.yml does not read packaging/macos/official-qt.env"
if grep -qE '^ *(QT_VERSION|AQTINSTALL_VERSION):' "$src/.github/workflows/macos.yml"; then
  fail "macos.yml pins Qt a second time"
fi
grep -qF "set(CMAKE_OSX_DEPLOYMENT_TARGET \"$QT_MACOS_FLOOR\"" "$src/CMakeLists.txt" ||
  fail "CMakeLists.txt's deployment target is not QT_MACOS_FLOOR ($QT_MACOS_FLOOR)"

exit $((failures > 0))
