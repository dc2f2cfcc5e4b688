#!/usr/bin/env bash
# The bundle check against small Mach-O app bundles made here (clang for arm64-apple-macos,
# ld64.lld, read back with llvm-otool): a self-contained bundle is accepted, and each way a
# bundle can reach outside itself, or claim an older macOS than its binaries need, or carry
# Qt without Qt's notice, is refused with its reason.   bundle_fixtures.sh CHECK_BUNDLE_SCRIPT
# Exits 77 (skipped) where the Mach-O tools are missing.
set -euo pipefail
check=$(realpath "$1")
licenses=$(realpath "$(dirname "$check")/../packaging/licenses")
# shellcheck source=fixture_verdict.sh
source "$(dirname "$(realpath "$0")")/fixture_verdict.sh"

find_tool() {
  command -v "$1" 2>/dev/null || ls /usr/lib/llvm-*/bin/"$1" 2>/dev/null | tail -1 || true
}
ld64=$(find_tool ld64.lld)
otool=$(find_tool llvm-otool)
if [[ -z $ld64 || -z $otool ]] || ! command -v clang >/dev/null; then
  echo "SKIP: clang, ld64.lld (lld) and llvm-otool (llvm) are needed to make Mach-O files"
  exit 77
fi
PATH=$(dirname "$otool"):$PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

compile() { # source-text object minos
  printf '%s\n' "$1" >"$2.c"
  clang -target "arm64-apple-macos$3" -c "$2.c" -o "$2.o"
}
# link OUTPUT MINOS KIND(dylib|execute) [ld64.lld arguments...]
link() {
  local out=$1 minos=$2 kind=$3
  shift 3
  mkdir -p "$(dirname "$out")"
  "$ld64" -arch arm64 -platform_version macos "$minos" 14.0 "-$kind" -o "$out" "$@"
}

# What every fixture links: the system's library (a stand-in, at its system path).
printf '.globl dyld_stub_binder\ndyld_stub_binder:\n  ret\n' >sys.s
clang -target arm64-apple-macos13.0 -c sys.s -o sys.o
link libSystem.B.dylib 13.0 dylib -install_name /usr/lib/libSystem.B.dylib sys.o
compile 'int core(void) { return 1; }' core 13.0
compile 'int svg(void) { return 2; }' svg 13.0
compile 'int core(void); int main(void) { return core(); }' main 13.0
compile 'int core(void); int entry(void) { return core(); }' plugin 13.0
compile 'int core(void); int svg(void); int entry(void) { return core() + svg(); }' svgplugin 13.0
link QtSvg 13.0 dylib -install_name @rpath/QtSvg.framework/Versions/A/QtSvg svg.o

# A bundle: the program, Qt Core in Frameworks, a platform plugin in PlugIns.
#   make_bundle DIR [core-minos] [plugin: plain|svg] [extra executable linker arguments...]
make_bundle() {
  local dir=$1 core_minos=${2:-13.0} plugin=${3:-plain}
  shift 3 || shift $#
  local contents="$dir/Norvale Finder.app/Contents"
  local core="$contents/Frameworks/QtCore.framework/Versions/A/QtCore"
  link "$core" "$core_minos" dylib -install_name @rpath/QtCore.framework/Versions/A/QtCore core.o
  ln -s A "$contents/Frameworks/QtCore.framework/Versions/Current"
  ln -s Versions/Current/QtCore "$contents/Frameworks/QtCore.framework/QtCore"
  link "$contents/MacOS/Norvale Finder" 13.0 execute -e _main main.o "$core" libSystem.B.dylib \
    -rpath @executable_path/../Frameworks "$@"
  if [[ $plugin == svg ]]; then
    link "$contents/PlugIns/iconengines/libqsvgicon.dylib" 13.0 dylib \
      -install_name libqsvgicon.dylib svgplugin.o "$core" QtSvg libSystem.B.dylib \
      -rpath @loader_path/../../Frameworks
  fi
  link "$contents/PlugIns/platforms/libqcocoa.dylib" 13.0 dylib -install_name libqcocoa.dylib \
    plugin.o "$core" libSystem.B.dylib -rpath @loader_path/../../Frameworks
  mkdir -p "$contents/Resources/Qt"
  printf 'icns' >"$contents/Resources/NorvaleFinder.icns"
  # Qt's notice and licence texts, as finish-bundle.sh writes them.
  printf 'Qt 6.10.1, under the LGPL-3.0; source: https://download.qt.io/official_releases/qt/\n' \
    >"$contents/Resources/Qt/NOTICE.txt"
  cp "$licenses/LGPL-3.0.txt" "$licenses/GPL-3.0.txt" "$contents/Resources/Qt/"
  python3 - "$contents/Info.plist" <<'PY'
import plistlib, sys
plistlib.dump({"CFBundleExecutable": "Norvale Finder", "CFBundleIconFile": "NorvaleFinder.icns",
               "LSMinimumSystemVersion": "13.0",
               "NSLocalNetworkUsageDescription": "Finds your sensors."}, open(sys.argv[1], "wb"))
PY
}

# expect NAME accept|REASON: runs the check on NAME's bundle.
expect() {
  local out status=0
  out=$("$check" "$1/Norvale Finder.app" 2>&1) || status=$?
  verdict "$1" "$2" "$status" "$out"
}

make_bundle self-contained 13.0 plain
expect self-contained accept

# A plugin that needs a framework the deployment did not copy.
make_bundle missing-framework 13.0 svg
expect missing-framework "loads @rpath/QtSvg.framework/Versions/A/QtSvg, which resolves to no file"

# The framework exists, but only where an LC_RPATH climbing out of the bundle finds it.
mkdir -p outside/QtSvg.framework/Versions/A
cp QtSvg outside/QtSvg.framework/Versions/A/QtSvg
make_bundle escapes 13.0 svg -rpath "@executable_path/../../../outside"
cp -r outside escapes/outside
expect escapes "resolves only outside the bundle"

# An absolute LC_RPATH into a package manager's tree.
make_bundle absolute-rpath 13.0 plain -rpath /opt/homebrew/lib
expect absolute-rpath "has the absolute LC_RPATH /opt/homebrew/lib"

# A framework built for a newer macOS than the bundle declares.
make_bundle newer-than-declared 14.0 plain
expect newer-than-declared "needs macOS 14.0 (its minos), newer than LSMinimumSystemVersion 13.0"

# A framework that no binary of the bundle loads (left behind by a plugin taken out).
make_bundle unused-framework 13.0 plain
mkdir -p "unused-framework/Norvale Finder.app/Contents/Frameworks/QtSvg.framework/Versions/A"
cp QtSvg "unused-framework/Norvale Finder.app/Contents/Frameworks/QtSvg.framework/Versions/A/"
ln -s A "unused-framework/Norvale Finder.app/Contents/Frameworks/QtSvg.framework/Versions/Current"
ln -s Versions/Current/QtSvg \
  "unused-framework/Norvale Finder.app/Contents/Frameworks/QtSvg.framework/QtSvg"
expect unused-framework "Frameworks/QtSvg.framework is loaded by no binary in the bundle"

# Qt's frameworks redistributed without Qt's notice, or without the licence text it names.
make_bundle no-qt-notice 13.0 plain
rm "no-qt-notice/Norvale Finder.app/Contents/Resources/Qt/NOTICE.txt"
expect no-qt-notice "the bundle carries Qt but not its notice, Resources/Qt/NOTICE.txt"
make_bundle no-licence-text 13.0 plain
rm "no-licence-text/Norvale Finder.app/Contents/Resources/Qt/LGPL-3.0.txt"
expect no-licence-text "Qt's licence text, Resources/Qt/LGPL-3.0.txt, is missing"

# The bundle as Qt's deployment leaves it (the SVG icon plugin and its framework), trimmed by
# the build's own step: the plugin and then the framework it alone needed go, Qt's notice
# comes in, and the check accepts what is left.
make_bundle deployed 13.0 svg
rm -r "deployed/Norvale Finder.app/Contents/Resources/Qt"
svg_framework="deployed/Norvale Finder.app/Contents/Frameworks/QtSvg.framework"
mkdir -p "$svg_framework/Versions/A"
cp QtSvg "$svg_framework/Versions/A/"
ln -s A "$svg_framework/Versions/Current"
ln -s Versions/Current/QtSvg "$svg_framework/QtSvg"
# (The plugin finds QtSvg through the executable's LC_RPATH, @executable_path/../Frameworks.)
mkdir -p translations
: >translations/qtbase_de.qm
if finish=$("$(dirname "$check")/../packaging/macos/finish-bundle.sh" \
  "deployed/Norvale Finder.app" translations 6.10.1 2>&1) && [[ ! -e $svg_framework ]]; then
  echo "ok   deployed: finish-bundle.sh took out $(grep -c 'left out' <<<"$finish") items"
  expect deployed accept
else
  echo "FAIL deployed: finish-bundle.sh left QtSvg.framework or failed: $finish"
  failures=$((failures + 1))
fi

exit $((failures > 0))
