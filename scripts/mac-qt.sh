# Sourced by the Mac commands (bash 3.2): which Qt a local build uses, where, and for which macOS.
# Homebrew's Qt where Homebrew itself says it has a bottle of each of its Qt formulae for this
# macOS (`brew info --json=v2`, scripts/mac-bottles.sh); then the build targets macOS 14,
# the oldest Homebrew's Qt runs on. Elsewhere (macOS 13, and any macOS whose bottles Homebrew
# no longer makes, such as 14 since Homebrew 7.0 took it to its third tier) installing it would
# build Qt from source with the full Xcode: the build uses the official Qt the bundle ships
# (packaging/macos/official-qt.env), installed by aqtinstall into a cache folder, and targets
# that Qt's floor.
# NF_MAC_QT=homebrew|official chooses; NF_QT_CACHE moves the cache (~/Library/Caches/norvale-finder).
# Sets nf_qt, nf_qt_prefix (CMAKE_PREFIX_PATH: Qt's, then Homebrew's), nf_osx_target,
# nf_macos, nf_no_bottle (the formulae without a bottle here, or why Homebrew could not be
# asked) and nf_bottles (1 where Homebrew has bottles of its Qt for this macOS).
nf_homebrew_target=14
nf_qt_formulae="qtbase qttools qttranslations"
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/packaging/macos/official-qt.env"
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/mac-bottles.sh"

nf_macos=$(sw_vers -productVersion)
nf_bottles=0
nf_no_bottle=""
if ! nf_brew_info=$(brew info --json=v2 $nf_qt_formulae 2>/dev/null); then
  nf_no_bottle="brew info --json=v2 $nf_qt_formulae did not answer"
elif ! nf_no_bottle=$(nf_without_bottle "${nf_macos%%.*}" "$(uname -m)" $nf_qt_formulae <<<"$nf_brew_info"); then
  nf_no_bottle="brew info --json=v2 $nf_qt_formulae gave no answer python3 could read"
elif [[ -z $nf_no_bottle ]]; then
  nf_bottles=1
else
  nf_no_bottle="no bottle of $(echo $nf_no_bottle) for $(uname -m)"
fi
nf_qt_cache=${NF_QT_CACHE:-$HOME/Library/Caches/norvale-finder}
nf_official_qt=$nf_qt_cache/qt-$QT_VERSION/$QT_VERSION/macos
nf_qt=${NF_MAC_QT:-}
if [[ -z $nf_qt ]]; then
  nf_qt=official
  if ((nf_bottles)); then nf_qt=homebrew; fi
fi
case $nf_qt in
  homebrew)
    nf_qt_prefix=$(brew --prefix)
    nf_osx_target=$nf_homebrew_target.0
    ;;
  official)
    nf_qt_prefix="$nf_official_qt;$(brew --prefix)"
    nf_osx_target=$QT_MACOS_FLOOR
    ;;
  *)
    echo "NF_MAC_QT is homebrew or official, not '$nf_qt'" >&2
    exit 1
    ;;
esac

# The official Qt into the cache, once; says why, what it fetches, how much and where before
# it does.
nf_install_official_qt() {
  local venv staging
  if [[ -f $nf_official_qt/lib/cmake/Qt6/Qt6Config.cmake ]]; then return 0; fi
  if ((nf_bottles)); then
    echo "install-deps: NF_MAC_QT=official: the official Qt $QT_VERSION the bundle ships"
  else
    echo "install-deps: Homebrew has no Qt bottle for macOS $nf_macos ($nf_no_bottle;"
    echo "  building Qt would need the full Xcode and hours): using the official Qt $QT_VERSION the bundle ships"
  fi
  echo "  downloading it now with aqtinstall $AQTINSTALL_VERSION into $nf_qt_cache (once):"
  echo "  about $QT_DOWNLOAD_MIB MiB to download, $QT_INSTALLED_GIB GiB installed"
  command -v python3 >/dev/null ||
    { echo "python3 is missing: install the Xcode Command Line Tools (xcode-select --install)" >&2; exit 1; }
  mkdir -p "$nf_qt_cache"
  venv=$nf_qt_cache/aqtinstall-$AQTINSTALL_VERSION
  if [[ ! -x $venv/bin/aqt ]]; then
    rm -rf "$venv"
    python3 -m venv "$venv"
    "$venv/bin/pip" install --quiet "aqtinstall==$AQTINSTALL_VERSION"
  fi
  staging=$(mktemp -d "$nf_qt_cache/qt-staging.XXXXXX")
  "$venv/bin/aqt" install-qt mac desktop "$QT_VERSION" clang_64 --outputdir "$staging"
  rm -rf "$nf_qt_cache/qt-$QT_VERSION"
  mv "$staging" "$nf_qt_cache/qt-$QT_VERSION"
}
