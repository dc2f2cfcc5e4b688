#!/usr/bin/env bash
# Checks the macOS app bundle as it will be handed to users.
#   scripts/check-bundle.sh "Norvale Finder.app"   every check (on a Mac)
#   scripts/check-bundle.sh --plist Info.plist      the Info.plist checks alone (anywhere)
#
# Info.plist: well formed (plutil -lint on a Mac), NSLocalNetworkUsageDescription present
# (without it macOS 15 silently refuses the app's connections on the LAN), an icon named.
# Bundle: the icon in Contents/Resources; the signature valid (codesign --verify --deep
# --strict); every Mach-O linked only to the system's libraries or to frameworks inside
# the bundle (otool -L); LSMinimumSystemVersion no lower than the newest macOS any of its
# binaries was built for (their minos, from otool -l).
set -euo pipefail

fail() {
  echo "check-bundle: $*" >&2
  exit 1
}

# Prints the value of a top-level string key of an Info.plist.
plist_value() {
  python3 - "$1" "$2" <<'PY'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    value = plistlib.load(f).get(sys.argv[2])
print("" if value is None else value)
PY
}

check_plist() {
  local plist=$1
  python3 -c 'import plistlib, sys; plistlib.load(open(sys.argv[1], "rb"))' "$plist" ||
    fail "$plist is not a valid property list"
  if command -v plutil >/dev/null; then
    plutil -lint "$plist" >/dev/null || fail "plutil -lint rejects $plist"
  fi
  local usage icon minimum
  usage=$(plist_value "$plist" NSLocalNetworkUsageDescription)
  [[ -n $usage ]] || fail "NSLocalNetworkUsageDescription is missing"
  icon=$(plist_value "$plist" CFBundleIconFile)
  [[ $icon == *.icns ]] || fail "CFBundleIconFile names no .icns: '$icon'"
  minimum=$(plist_value "$plist" LSMinimumSystemVersion)
  [[ $minimum =~ ^[0-9]+(\.[0-9]+){0,2}$ ]] || fail "LSMinimumSystemVersion is '$minimum'"
  echo "Info.plist OK: NSLocalNetworkUsageDescription \"$usage\", icon $icon, macOS $minimum+"
}

# Whether version $1 is at least version $2 (dotted numbers).
version_at_least() {
  [[ $(printf '%s\n%s\n' "$1" "$2" | sort -V | head -1) == "$2" ]]
}

if [[ ${1:-} == --plist ]]; then
  check_plist "$2"
  exit 0
fi

app=${1:?usage: check-bundle.sh APP | --plist INFO_PLIST}
contents="$app/Contents"
check_plist "$contents/Info.plist"

icon=$(plist_value "$contents/Info.plist" CFBundleIconFile)
[[ -s $contents/Resources/$icon ]] || fail "the icon $icon is not in Contents/Resources"

codesign --verify --deep --strict "$app" || fail "the signature does not verify"

highest=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q 'Mach-O' || continue
  # Linked libraries: the system's, or inside the bundle (through @rpath, @executable_path
  # or @loader_path, which the deployment points into Contents/Frameworks).
  while read -r lib; do
    case $lib in
      /usr/lib/* | /System/Library/* | @rpath/* | @executable_path/* | @loader_path/*) ;;
      *) fail "$file links to $lib, outside the bundle and the system" ;;
    esac
  done < <(otool -L "$file" | tail -n +2 | awk '{print $1}')
  minos=$(otool -l "$file" | awk '/LC_BUILD_VERSION/{b=1} b && $1=="minos"{print $2; exit}')
  [[ -z $minos ]] && minos=$(otool -l "$file" |
    awk '/LC_VERSION_MIN_MACOSX/{b=1} b && $1=="version"{print $2; exit}')
  if [[ -n $minos ]] && ! version_at_least "$highest" "$minos"; then
    highest=$minos
  fi
done < <(find "$contents" -type f -print0)

minimum=$(plist_value "$contents/Info.plist" LSMinimumSystemVersion)
version_at_least "$minimum" "$highest" ||
  fail "LSMinimumSystemVersion $minimum is lower than the newest minos of its binaries, $highest"
echo "bundle OK: signed, self-contained, macOS $minimum+ (binaries need $highest+)"
