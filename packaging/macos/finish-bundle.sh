#!/usr/bin/env bash
# Trims the deployed bundle to what the program uses, adds Qt's own translations and the
# notice and licence texts the redistributed Qt needs: runs after Qt's deployment, before
# signing.
#   finish-bundle.sh "Norvale Finder.app" QT_TRANSLATIONS_DIR QT_VERSION
# Plugins kept: the Cocoa platform and the macOS style. The window icon comes from the
# bundle's .icns on macOS, so no image or icon-engine plugin is needed, nor the frameworks
# such plugins would pull in: once the plugins are out, every framework that no remaining
# binary loads is taken out too (QtSvg, which only the SVG icon plugin loads), as
# scripts/check-bundle.sh refuses a framework nothing loads. Translations: qtbase_*.qm, for the panels' localised "OK",
# into Contents/translations, where a deployed Qt looks for them. Qt's notice: Qt is used
# under the LGPL-3.0, which asks a redistributed copy to carry the licence (and the GPL-3.0
# it builds on) and to say where the library's source is; Contents/Resources/Qt holds
# NOTICE.txt, naming the version, the frameworks, the licence and the source, and the two
# texts from packaging/licenses (scripts/check-bundle.sh refuses a bundle without them).
set -euo pipefail
app=$1
translations=$2
qt_version=$3
licenses=$(cd "$(dirname "$0")/../licenses" && pwd)
[[ $qt_version =~ ^([0-9]+\.[0-9]+)\.[0-9]+$ ]] || {
  echo "finish-bundle: '$qt_version' is not a Qt version (6.10.1)" >&2
  exit 1
}
qt_series=${BASH_REMATCH[1]}
plugins="$app/Contents/PlugIns"
keep=(platforms/libqcocoa.dylib styles/libqmacstyle.dylib)

if [[ -d $plugins ]]; then
  while IFS= read -r -d '' plugin; do
    relative=${plugin#"$plugins"/}
    wanted=0
    for k in "${keep[@]}"; do
      [[ $relative == "$k" ]] && wanted=1
    done
    if ((wanted == 0)); then
      rm -f "$plugin"
      echo "finish-bundle: left out the plugin $relative"
    fi
  done < <(find "$plugins" -type f -print0)
  find "$plugins" -type d -empty -delete
fi
[[ -f $plugins/platforms/libqcocoa.dylib ]] || {
  echo "finish-bundle: the Cocoa platform plugin is missing" >&2
  exit 1
}

# Frameworks no remaining Mach-O loads, taken out until none is left (one taken out may
# have been the only one to load another). A framework's load of itself does not count.
otool=$(command -v otool || command -v llvm-otool ||
  ls /usr/lib/llvm-*/bin/llvm-otool 2>/dev/null | sort -V | tail -1) || true
frameworks="$app/Contents/Frameworks"
is_macho() {
  case $(head -c 4 "$1" | od -An -tx1 | tr -d ' \n') in
    cffaedfe | cefaedfe | feedfacf | feedface | cafebabe) return 0 ;;
    *) return 1 ;;
  esac
}
# One line per library a Mach-O loads: "FILE<tab>INSTALL-NAME".
bundle_loads() {
  while IFS= read -r -d '' file; do
    is_macho "$file" || continue
    "$otool" -l "$file" | awk -v file="$file" '
      $1 == "cmd" { cmd = $2; next }
      cmd ~ /^LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$/ && $1 == "name" { print file "\t" $2 }'
  done < <(find "$app/Contents" -type f -print0)
}
if [[ -d $frameworks ]]; then
  [[ -n $otool ]] || {
    echo "finish-bundle: otool (or llvm-otool) is needed to see which frameworks are loaded" >&2
    exit 1
  }
  removed=1
  while ((removed)); do
    removed=0
    loads=$(bundle_loads)
    for framework in "$frameworks"/*.framework; do
      [[ -d $framework ]] || continue
      name=$(basename "$framework")
      if ! awk -F'\t' -v own="$framework/" -v name="$name/" \
        'index($1, own) != 1 && index($2, name) { found = 1 } END { exit !found }' <<<"$loads"; then
        rm -rf "$framework"
        echo "finish-bundle: left out $name, which no remaining binary loads"
        removed=1
      fi
    done
  done
fi

mkdir -p "$app/Contents/translations"
found=0
for qm in "$translations"/qtbase_*.qm; do
  [[ -f $qm ]] || continue
  cp "$qm" "$app/Contents/translations/"
  found=$((found + 1))
done
((found > 0)) || {
  echo "finish-bundle: no qtbase_*.qm in $translations" >&2
  exit 1
}
echo "finish-bundle: $found of Qt's translations added"

notice="$app/Contents/Resources/Qt"
mkdir -p "$notice"
cp "$licenses/LGPL-3.0.txt" "$licenses/GPL-3.0.txt" "$notice/"
{
  echo "Norvale Finder includes Qt $qt_version, by The Qt Company Ltd. and other contributors."
  echo
  echo "Qt is used under the GNU Lesser General Public License version 3 (LGPL-3.0),"
  echo "whose text is in LGPL-3.0.txt; it builds on the GNU General Public License"
  echo "version 3, whose text is in GPL-3.0.txt. Qt is included unmodified and loaded"
  echo "at run time from Contents/Frameworks and Contents/PlugIns, where you may replace"
  echo "it with a compatible build of Qt, modified or not (then sign the bundle again:"
  echo "codesign --force --deep --sign - \"Norvale Finder.app\")."
  echo
  echo "The source code of Qt $qt_version:"
  echo "  https://download.qt.io/official_releases/qt/$qt_series/$qt_version/"
  echo "  (every release: https://download.qt.io/official_releases/qt/)"
  echo
  echo "Qt's parts in this bundle:"
  for part in "$app"/Contents/Frameworks/*.framework "$app"/Contents/PlugIns/*/*; do
    if [[ -e $part ]]; then
      echo "  ${part#"$app"/}"
    fi
  done
} >"$notice/NOTICE.txt"
echo "finish-bundle: Qt $qt_version's notice and licence texts added in Contents/Resources/Qt"
