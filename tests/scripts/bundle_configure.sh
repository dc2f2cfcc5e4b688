#!/usr/bin/env bash
# The bundle job of .github/workflows/macos.yml, its steps up to and including Configure,
# run as the workflow file writes them (their text is read from the file, never copied),
# on a machine shaped as a hosted Mac runner is: Homebrew's prefix with its bin first on
# PATH and one keg per formula (asio, googletest, librsvg, cmake) linked into it, the
# official Qt installed by the job's own aqtinstall step (stand-ins for python3's venv, pip
# and aqt, which lay this machine's Qt out as one Qt prefix), and what Homebrew brings out
# of the system's folders: in a private mount namespace, /usr/include's Asio, GoogleTest
# and GoogleMock and /usr/lib's GoogleTest package are hidden, as a Mac has none of them
# there. The configure must find Asio and GoogleTest in the Homebrew prefix and Qt in the
# job's Qt folder.   bundle_configure.sh SOURCE_DIR
# Exits 77 (skipped) where no private mount namespace with overlays can be made, or this
# machine has no Qt CMake packages, Asio or GoogleTest to lay out.
set -euo pipefail
arch=$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
system_cmake=/usr/lib/$arch/cmake
hidden_includes=(asio asio.hpp gtest gmock)
hidden_packages=(GTest)

if [[ ${1:-} == --inside ]]; then
  work=$2
  # Each hidden entry becomes a whiteout (a 0/0 character device) in an overlay's upper layer.
  overlay() { # folder names...
    local dir=$1 name up
    shift
    up=$work/overlay/$(echo "$dir" | tr / _)
    mkdir -p "$up/upper" "$up/work"
    for name in "$@"; do mknod "$up/upper/$name" c 0 0; done
    mount -t overlay overlay -o "lowerdir=$dir,upperdir=$up/upper,workdir=$up/work" "$dir"
  }
  mount --make-rprivate /
  overlay /usr/include "${hidden_includes[@]}"
  overlay "$system_cmake" "${hidden_packages[@]}"
  for name in "${hidden_includes[@]}"; do
    [[ ! -e /usr/include/$name ]] || { echo "FAIL the simulation: /usr/include/$name is in reach"; exit 1; }
  done
  echo "ok   /usr/include has no ${hidden_includes[*]}, $system_cmake no ${hidden_packages[*]}"
  exec env -i HOME="$work/home" PATH="$work/homebrew/bin:$work/bin:/usr/bin:/bin" LANG=C.UTF-8 \
    RUNNER_TEMP="$work/runner-temp" GITHUB_ENV="$work/github-env" \
    bash "$work/run-steps.sh"
fi

src=$(realpath "$1")
workflow=$src/.github/workflows/macos.yml
if [[ ! -f $system_cmake/Qt6/Qt6Config.cmake || ! -d $system_cmake/Qt6LinguistTools ||
  ! -f /usr/include/asio.hpp || ! -d $system_cmake/GTest ]]; then
  echo "SKIP: Qt's CMake packages, Asio or GoogleTest are not here (scripts/install-deps.sh test)"
  exit 77
fi
if ! unshare -m true 2>/dev/null; then
  echo "SKIP: no private mount namespace can be made here"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runner-temp" "$work/bin" "$work/steps"
: >"$work/github-env"
log=$work/commands.log
: >"$log"

# The job's steps up to Configure, each as its own script, in order.
python3 - "$workflow" "$work/steps" <<'PY' || exit 1
import os, sys, yaml
workflow, out = sys.argv[1:]
steps = yaml.safe_load(open(workflow))["jobs"]["bundle"]["steps"]
names = [step.get("name", step.get("uses", "")) for step in steps]
if "Configure" not in names:
    sys.exit("FAIL the bundle job has no step named Configure: " + ", ".join(names))
for i, step in enumerate(steps[: names.index("Configure") + 1]):
    if "run" not in step:
        continue  # actions/checkout: the tree copy below
    with open(os.path.join(out, f"{i:02d}.sh"), "w") as f:
        f.write(f"# {step['name']}\n{step['run']}")
PY

# Homebrew's prefix: a keg per formula under Cellar/, linked into the prefix as `brew link`
# does; the headers are copies (the originals are hidden in the namespace).
prefix=$work/homebrew
keg() { # formula version: makes the keg and prints its folder
  mkdir -p "$prefix/Cellar/$1/$2"
  echo "$prefix/Cellar/$1/$2"
}
asio=$(keg asio 1.30.2)
mkdir -p "$asio/include"
cp -a /usr/include/asio /usr/include/asio.hpp "$asio/include/"
googletest=$(keg googletest 1.17.0)
mkdir -p "$googletest/include" "$googletest/lib/$arch/cmake"
cp -a /usr/include/gtest /usr/include/gmock "$googletest/include/"
cp -rL "$system_cmake/GTest" "$googletest/lib/$arch/cmake/"
for lib in /usr/lib/"$arch"/lib{gtest,gmock}*.a; do ln -s "$lib" "$googletest/lib/$arch/"; done
librsvg=$(keg librsvg 2.61.0)
mkdir -p "$librsvg/bin"
ln -s "$(command -v rsvg-convert || echo /bin/true)" "$librsvg/bin/rsvg-convert"
cmake_keg=$(keg cmake 4.1.2)
mkdir -p "$cmake_keg/bin"
for tool in cmake ctest cpack; do ln -s "$(command -v "$tool")" "$cmake_keg/bin/$tool"; done
for k in "$asio" "$googletest" "$librsvg" "$cmake_keg"; do
  (cd "$k" && find . -mindepth 1 \( -type f -o -type l \) -print) | while read -r file; do
    mkdir -p "$(dirname "$prefix/$file")"
    ln -s "$k/${file#./}" "$prefix/$file"
  done
  mkdir -p "$prefix/opt"
  ln -s "$k" "$prefix/opt/$(basename "$(dirname "$k")")"
done
printf '#!/usr/bin/env bash\necho "brew $*" >>"%s"\nprefix=%s\n%s\n' "$log" "$prefix" '
case $1 in
  --prefix) echo "$prefix${2:+/opt/$2}" ;;
  list) [[ $2 == --versions && -d $prefix/Cellar/$3 ]] && echo "$3 $(ls "$prefix/Cellar/$3")" ;;
  *) echo "brew stand-in: $*?" >&2; exit 1 ;;
esac' >"$prefix/bin/brew"
chmod +x "$prefix/bin/brew"

# The official Qt as aqtinstall lays it out: one prefix with every module's CMake package
# (copies: Qt's resolve symbolic links to their own install folder), the files they point at
# linked to this machine's.
official_qt=$work/official-qt
mkdir -p "$official_qt/lib/$arch/cmake" "$official_qt/bin" "$official_qt/include/$arch"
for package in "$system_cmake"/Qt6*/; do cp -rL "$package" "$official_qt/lib/$arch/cmake/"; done
ln -s "/usr/include/$arch/qt6" "$official_qt/include/$arch/qt6"
for path in lib/qt6 "lib/$arch/qt6" "lib/$arch/metatypes"; do ln -s "/usr/$path" "$official_qt/$path"; done
for tool in /usr/bin/"$arch"-q*; do ln -s "$tool" "$official_qt/bin/"; done
for lib in /usr/lib/"$arch"/libQt6*; do ln -s "$lib" "$official_qt/lib/$arch/"; done

# python3 -m venv DIR: a venv whose pip records and whose aqt copies the official Qt in.
venv_tools=$work/venv-tools
mkdir -p "$venv_tools"
printf '#!/usr/bin/env bash\necho "pip $*" >>"%s"\n' "$log" >"$venv_tools/pip"
printf '#!/usr/bin/env bash\necho "aqt $*" >>"%s"\n%s\n' "$log" \
  '[[ $1 == install-qt && $6 == --outputdir ]] && mkdir -p "$7/$4" && cp -a "'"$official_qt"'" "$7/$4/macos"' \
  >"$venv_tools/aqt"
printf '#!/usr/bin/env bash\n%s\n' \
  "[[ \$1 == -m && \$2 == venv ]] && mkdir -p \"\$3/bin\" && cp $venv_tools/* \"\$3/bin/\"" >"$work/bin/python3"
chmod +x "$venv_tools/pip" "$venv_tools/aqt" "$work/bin/python3"

# The tree as actions/checkout leaves it.
tree=$work/tree
mkdir -p "$tree"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$tree"

# Each step as the runner runs a `shell: bash` step (bash -e -o pipefail), in the tree, with
# what the steps before it wrote to GITHUB_ENV in its environment.
cat >"$work/run-steps.sh" <<EOF
set -uo pipefail
cd "$tree"
for step in "$work"/steps/*.sh; do
  while IFS= read -r line; do [[ \$line == *=* ]] && export "\$line"; done <"\$GITHUB_ENV"
  echo "step: \$(head -1 "\$step" | cut -c3-)"
  bash --noprofile --norc -eo pipefail "\$step" >"\$step.log" 2>&1 || {
    echo "FAIL step \$(head -1 "\$step" | cut -c3-):"
    tail -n 30 "\$step.log"
    exit 1
  }
done
EOF

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
unshare -m "$0" --inside "$work" || fail "the bundle job's steps up to Configure (above)"
cache=$tree/build/release/CMakeCache.txt
if [[ -f $cache ]]; then
  . "$src/packaging/macos/official-qt.env"
  qt_root=$work/runner-temp/Qt/$QT_VERSION/macos
  found() { # variable root: the cached value of variable is under root
    local value
    value=$(sed -n "s|^$1:[A-Z]*=||p" "$cache")
    if [[ $value == "$2"/* ]]; then
      echo "ok   $1 ${value#"$work"/}"
    else
      fail "$1 is '$value', not under $2"
    fi
  }
  found Asio_INCLUDE_DIR "$prefix"
  found GTest_DIR "$prefix"
  found Qt6_DIR "$qt_root"
  found Qt6LinguistTools_DIR "$qt_root"
  grep -qx 'NF_WARNINGS_AS_ERRORS:BOOL=ON' "$cache" || fail "the configure is without warnings as errors"
  grep -qx 'NF_BUILD_TESTS:BOOL=ON' "$cache" || fail "the configure is without the tests"
fi
grep -qE "^aqt install-qt mac desktop [0-9.]+ clang_64 --outputdir $work/runner-temp/Qt$" "$log" ||
  fail "Qt was not installed by the job's step: $(grep '^aqt' "$log" || true)"
exit $((failures > 0))
