#!/usr/bin/env bash
# Trims the deployed bundle to what the program uses and adds Qt's own translations:
# runs after Qt's deployment, before signing.
#   finish-bundle.sh "Norvale Finder.app" QT_TRANSLATIONS_DIR
# Plugins kept: the Cocoa platform and the macOS style. The window icon comes from the
# bundle's .icns on macOS, so no image or icon-engine plugin is needed, nor the frameworks
# such plugins would pull in. Translations: qtbase_*.qm, for the panels' localised "OK",
# into Contents/translations, where a deployed Qt looks for them.
set -euo pipefail
app=$1
translations=$2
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
