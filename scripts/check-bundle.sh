#!/usr/bin/env bash
# Checks the macOS app bundle as it will be handed to users; runs on a Mac, and on Linux
# with llvm-otool (everything but the signature and the launch, which
# tests/packaging/launch_fixtures.sh runs on Linux against stand-in programs).
#   scripts/check-bundle.sh "Norvale Finder.app"   every check
#   scripts/check-bundle.sh --plist Info.plist      the Info.plist checks alone (anywhere)
#
# Info.plist: well formed (plutil -lint on a Mac), NSLocalNetworkUsageDescription present
# (without it macOS 15 silently refuses the app's connections on the LAN), an icon named.
# Every Mach-O in the bundle: each library it loads is the system's (/usr/lib, /System)
# or resolves, through @executable_path, @loader_path and the LC_RPATH entries of the file
# and of the executable, to a file inside Contents/; no LC_RPATH is an absolute path; and
# no binary needs a newer macOS (its minos) than LSMinimumSystemVersion declares.
# Every framework in Contents/Frameworks is loaded by some Mach-O of the bundle (one that
# nothing loads is dead weight left behind by the deployment).
# A bundle that carries Qt's frameworks carries Qt's notice too, in Contents/Resources/Qt:
# NOTICE.txt naming the Qt version, the LGPL-3.0 and where Qt's source is, and the texts of
# the LGPL-3.0 and the GPL-3.0 (packaging/macos/finish-bundle.sh writes them).
# On a Mac also: the signature verifies (codesign), and a launch of the program on its own
# platform plugin (scripts/launch-check.sh) is still running after 5 s, with the Cocoa plugin
# and Qt loaded from the bundle and nothing from outside it but the system's libraries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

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
[[ -d $app/Contents ]] || fail "$app is not an app bundle"
contents=$(cd "$app/Contents" && pwd -P)
check_plist "$contents/Info.plist"

if command -v otool >/dev/null; then
  otool=otool
else
  otool=$(command -v llvm-otool || ls /usr/lib/llvm-*/bin/llvm-otool 2>/dev/null | tail -1) ||
    true
  [[ -n $otool ]] || fail "neither otool nor llvm-otool is installed"
fi

icon=$(plist_value "$contents/Info.plist" CFBundleIconFile)
[[ -s $contents/Resources/$icon ]] || fail "the icon $icon is not in Contents/Resources"
# (Written for the bash 3.2 that macOS ships: no associative arrays, no realpath -m.)
executable=$contents/MacOS/$(plist_value "$contents/Info.plist" CFBundleExecutable)
[[ -f $executable ]] || fail "the executable $executable is missing"

# Whether a file is Mach-O (thin or universal), from its first four bytes.
is_macho() {
  case $(head -c 4 "$1" | od -An -tx1 | tr -d ' \n') in
    cffaedfe | cefaedfe | feedfacf | feedface | cafebabe) return 0 ;;
    *) return 1 ;;
  esac
}

# The load commands a check needs, one per line: "dylib NAME", "rpath PATH", "minos V".
load_commands() {
  "$otool" -l "$1" | awk '
    $1 == "cmd" { cmd = $2; if (cmd == "LC_BUILD_VERSION") platform = ""; next }
    cmd ~ /^LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$/ && $1 == "name" { print "dylib " $2 }
    cmd == "LC_RPATH" && $1 == "path" { print "rpath " $2 }
    cmd == "LC_BUILD_VERSION" && $1 == "platform" { platform = $2 }
    cmd == "LC_BUILD_VERSION" && $1 == "minos" && (platform == "macos" || platform == "1") { print "minos " $2 }
    cmd == "LC_VERSION_MIN_MACOSX" && $1 == "version" { print "minos " $2 }'
}

# A path made whole: @executable_path and @loader_path (the directory of $2) replaced,
# and . and .. resolved, symbolic links included where the file exists.
expand() {
  local path=$1 loader_dir=$2
  path=${path/#@executable_path/$(dirname "$executable")}
  path=${path/#@loader_path/$loader_dir}
  python3 -c 'import os, sys; print(os.path.realpath(sys.argv[1]))' "$path"
}

inside() {
  [[ $1 == "$contents"/* ]]
}

executable_rpaths=$(load_commands "$executable" | awk '$1 == "rpath" { print $2 }')

highest=0
newest=""
checked=0
loaded_files="" # every bundled library some Mach-O loads, made whole, one a line
while IFS= read -r -d '' file; do
  is_macho "$file" || continue
  checked=$((checked + 1))
  name=${file#"$contents"/}
  loader_dir=$(dirname "$file")
  commands=$(load_commands "$file")
  own_rpaths=$(awk '$1 == "rpath" { print $2 }' <<<"$commands")
  while read -r rpath; do
    [[ -z $rpath ]] && continue
    [[ $rpath == @* ]] || fail "$name has the absolute LC_RPATH $rpath, outside the bundle"
  done <<<"$own_rpaths"
  while read -r lib; do
    [[ -z $lib ]] && continue
    case $lib in
      /usr/lib/* | /System/Library/*) continue ;;
      @executable_path/* | @loader_path/*)
        resolved=$(expand "$lib" "$loader_dir")
        [[ -e $resolved ]] || fail "$name loads $lib, which resolves to no file"
        inside "$resolved" || fail "$name loads $lib, which resolves outside the bundle: $resolved"
        loaded_files+=$resolved$'\n'
        ;;
      @rpath/*)
        found=""
        outside=""
        # The file's own LC_RPATH entries (relative to it), then the executable's.
        while read -r whose rpath; do
          [[ -z $rpath ]] && continue
          base=$loader_dir
          [[ $whose == exe ]] && base=$(dirname "$executable")
          candidate=$(expand "$rpath/${lib#@rpath/}" "$base")
          if [[ -e $candidate ]]; then
            if inside "$candidate"; then
              found=$candidate
              break
            fi
            outside=$candidate
          fi
        done < <(sed 's/^/own /' <<<"$own_rpaths"; sed 's/^/exe /' <<<"$executable_rpaths")
        if [[ -z $found ]]; then
          [[ -n $outside ]] &&
            fail "$name loads $lib, which resolves only outside the bundle: $outside"
          fail "$name loads $lib, which resolves to no file in the bundle"
        fi
        loaded_files+=$found$'\n'
        ;;
      *) fail "$name loads $lib, outside the bundle and the system" ;;
    esac
  done < <(awk '$1 == "dylib" { print $2 }' <<<"$commands")
  while read -r minos; do
    [[ -z $minos ]] && continue
    if ! version_at_least "$highest" "$minos"; then
      highest=$minos
      newest=$name
    fi
  done < <(awk '$1 == "minos" { print $2 }' <<<"$commands")
done < <(find "$contents" -type f -print0)
((checked > 0)) || fail "no Mach-O file in $app"

# Each framework's binary (Name.framework/Name, through its links) is loaded by something.
frameworks=0
for framework in "$contents"/Frameworks/*.framework; do
  [[ -d $framework ]] || continue
  frameworks=$((frameworks + 1))
  short=$(basename "$framework" .framework)
  binary=$(expand "$framework/$short" "$contents")
  [[ -f $binary ]] || fail "Frameworks/$short.framework holds no binary $short"
  grep -qxF "$binary" <<<"$loaded_files" ||
    fail "Frameworks/$short.framework is loaded by no binary in the bundle: remove it"
done

# Qt's notice, wherever a Qt framework is redistributed.
check_qt_notice() {
  local dir="$contents/Resources/Qt"
  [[ -f $dir/NOTICE.txt ]] || fail "the bundle carries Qt but not its notice, Resources/Qt/NOTICE.txt"
  grep -qE 'Qt [0-9]+\.[0-9]+\.[0-9]+' "$dir/NOTICE.txt" || fail "Qt's notice names no Qt version"
  grep -qF 'LGPL-3.0' "$dir/NOTICE.txt" || fail "Qt's notice names no licence (LGPL-3.0)"
  grep -qF 'https://download.qt.io/' "$dir/NOTICE.txt" ||
    fail "Qt's notice does not say where Qt's source is"
  grep -qF 'GNU LESSER GENERAL PUBLIC LICENSE' "$dir/LGPL-3.0.txt" 2>/dev/null ||
    fail "Qt's licence text, Resources/Qt/LGPL-3.0.txt, is missing"
  grep -qF 'GNU GENERAL PUBLIC LICENSE' "$dir/GPL-3.0.txt" 2>/dev/null ||
    fail "the GPL-3.0 text that Qt's licence builds on, Resources/Qt/GPL-3.0.txt, is missing"
}
notice="no Qt"
if compgen -G "$contents/Frameworks/Qt*.framework" >/dev/null; then
  check_qt_notice
  notice="Qt's notice"
fi

minimum=$(plist_value "$contents/Info.plist" LSMinimumSystemVersion)
version_at_least "$minimum" "$highest" ||
  fail "$newest needs macOS $highest (its minos), newer than LSMinimumSystemVersion $minimum"

if [[ $(uname -s) == Darwin ]]; then
  codesign --verify --deep --strict "$app" || fail "the signature does not verify"
  # shellcheck source=launch-check.sh
  source "$here/launch-check.sh"
  launch_check "$contents" "$executable" || fail "the launch above is refused"
  echo "bundle OK: signed, self-contained ($checked Mach-O files, $frameworks frameworks, each loaded, $notice), macOS $minimum+ (binaries need $highest+), launched"
else
  echo "bundle OK: self-contained ($checked Mach-O files, $frameworks frameworks, each loaded, $notice), macOS $minimum+ (binaries need $highest+); signature and launch are checked on a Mac"
fi
