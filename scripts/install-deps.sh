#!/usr/bin/env bash
# Installs what one of the two commands needs, skipping what is there (uses sudo when not root).
#   scripts/install-deps.sh run    building and running the program (scripts/run.sh)
#   scripts/install-deps.sh test   that and the test tools (scripts/test.sh, CI)
# Extras, by variable: NF_WITH_PACKAGING=1 (scripts/package.sh), NF_WITH_MACOS_COMPILE=1
# (scripts/macos-compile.sh), NF_WITH_SCREEN_READER=1 (scripts/orca-log.sh),
# NF_WITH_SCREENSHOTS=1 (scripts/loopback-only.sh --screenshot).
#   Debian/Ubuntu: apt-get packages.  macOS: Homebrew, and Qt as scripts/mac-qt.sh chooses.
set -euo pipefail
set_name=${1:-}
if [[ $set_name != run && $set_name != test ]]; then
  echo "usage: scripts/install-deps.sh run|test" >&2
  exit 2
fi

if [[ $(uname -s) == Darwin ]]; then
  command -v brew >/dev/null || { echo "install Homebrew first: https://brew.sh" >&2; exit 1; }
  . "$(dirname "$0")/mac-qt.sh"
  # Qt: Homebrew's base module, its tools (lrelease, for the program's own plural forms)
  # and its translations, never the "qt" formula (every module); or the official Qt.
  # Asio for the engine's event loop; librsvg renders the icon (where Homebrew has no
  # bottles it would build a Rust toolchain first: the bundle is then made without it).
  formulas="cmake asio"
  if [[ $nf_qt == homebrew ]]; then
    formulas="$formulas qtbase qttools qttranslations"
  else
    nf_install_official_qt
  fi
  if ((nf_bottles)); then formulas="$formulas librsvg"; fi
  if [[ $set_name == test ]]; then formulas="$formulas googletest"; fi # the tests
  for formula in $formulas; do
    brew list --versions "$formula" >/dev/null || brew install "$formula"
  done
  exit 0
fi

packages=(
  cmake g++ make pkg-config           # build
  libasio-dev                         # the engine's event loop and coroutines (header-only)
  qt6-base-dev qt6-base-dev-tools     # the window toolkit
  qt6-translations-l10n               # the toolkit's own translated button texts
  qt6-l10n-tools qt6-tools-dev        # lrelease, for the program's own plural forms
  libgl-dev                           # needed by Qt's CMake files
  fonts-dejavu-core                   # a font for the window on a bare machine
)
# The test tools, for "test" only.
test_packages=(
  xvfb xauth dbus at-spi2-core        # window tests under an accessibility bus ...
  python3-pyatspi                     # ... with a client reading the tree
  libgtest-dev libgmock-dev           # tests
  googletest                          # its sources, built for macOS by scripts/macos-compile.sh
  clang libclang-rt-dev clang-format  # sanitizer and fuzzer runtimes, the format check
  lld llvm                            # Mach-O fixtures for the macOS bundle check
  python3-yaml                        # reads the macOS workflow's steps (bundle_configure.sh)
  iproute2 util-linux                 # private network namespaces in tests
  nmap                                # the comparison in the sweep benchmark
)
if [[ $set_name == test ]]; then
  packages+=("${test_packages[@]}")
fi
# Qt's SVG icon plugin, for the window icon: its own package from Debian 13 on.
if apt-cache show qt6-svg-plugins >/dev/null 2>&1; then
  packages+=(qt6-svg-plugins)
else
  packages+=(libqt6svg6)
fi
# npm installs the compiler of the macOS compile check (scripts/macos-compile.sh); a Node.js
# from elsewhere (NodeSource, a CI image) brings its own npm, which Debian's would clash with.
if [[ ${NF_WITH_MACOS_COMPILE:-0} == 1 ]] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi
# The macOS compile check has the build make Qt's resource files with Ninja, one by one.
if [[ ${NF_WITH_MACOS_COMPILE:-0} == 1 ]]; then
  packages+=(ninja-build)
fi
if [[ ${NF_WITH_SCREEN_READER:-0} == 1 ]]; then
  packages+=(orca xdotool) # xdotool: real keys for scripts/orca-log.sh's keyboard modes
fi
if [[ ${NF_WITH_SCREENSHOTS:-0} == 1 ]]; then
  packages+=(xvfb xdotool imagemagick) # a virtual display, keys and clicks, and its picture
fi
if [[ ${NF_WITH_PACKAGING:-0} == 1 ]]; then
  packages+=(librsvg2-bin icnsutils desktop-file-utils appstream dpkg-dev file lintian)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) != 0 ]]; then
    command -v sudo >/dev/null || {
      echo "install-deps: these packages are missing and installing them needs root:" >&2
      echo "  ${missing[*]}" >&2
      echo "run this script as root, or install sudo" >&2
      exit 1
    }
    sudo=(sudo)
  fi
  # sudo resets the environment, so the frontend is set on apt's side of it: a package that
  # asks a question never stops the command. A desktop's updater after boot, or another
  # apt-get, may hold the package lock: apt waits for it (up to lock_wait seconds).
  lock_wait=600
  apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lock_wait)
  echo "install-deps: installing ${#missing[@]} packages with apt-get; if another package manager" \
    "holds the package lock, this waits up to $((lock_wait / 60)) minutes for it"
  # apt-get update does not wait for another one's lock on the package lists: tried again
  # while that lock is what stops it.
  deadline=$((SECONDS + lock_wait))
  while ! out=$("${apt[@]}" update -qq 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
      echo "$out" >&2
      exit 1
    fi
    sleep 2
  done
  [[ -z $out ]] || echo "$out"
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
