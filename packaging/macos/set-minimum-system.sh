#!/usr/bin/env bash
# Raises the bundle's LSMinimumSystemVersion to the newest macOS that any binary in it was
# built for: Qt's frameworks from Homebrew are built for the macOS they were bottled on,
# and the bundle must not claim to run on older ones. Runs after deployment, before
# signing.   set-minimum-system.sh "Norvale Finder.app"
set -euo pipefail
app=$1
plist="$app/Contents/Info.plist"
current=$(/usr/libexec/PlistBuddy -c 'Print :LSMinimumSystemVersion' "$plist")
highest=$current
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q 'Mach-O' || continue
  minos=$(otool -l "$file" | awk '/LC_BUILD_VERSION/{b=1} b && $1=="minos"{print $2; exit}')
  if [[ -n $minos && $(printf '%s\n%s\n' "$highest" "$minos" | sort -V | tail -1) == "$minos" ]]; then
    highest=$minos
  fi
done < <(find "$app/Contents" -type f -print0)
if [[ $highest != "$current" ]]; then
  /usr/libexec/PlistBuddy -c "Set :LSMinimumSystemVersion $highest" "$plist"
  echo "LSMinimumSystemVersion raised from $current to $highest"
fi
