# Sourced by scripts/mac-qt.sh (bash 3.2): which formulae Homebrew has no bottle of for a Mac.

# Of the formulae named, those `brew info --json=v2` (its answer on standard input) has no
# bottle of that Homebrew would pour on macOS MAJOR with ARCH (uname -m), one a line. Homebrew
# pours a bottle for this macOS, else one for an older macOS of the same architecture, else
# one for every OS ("all"); anything else it would build from source.
nf_without_bottle() { # major arch formula...
  python3 -c '
import json, sys
major, arch, wanted = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
releases = {"big_sur": 11, "monterey": 12, "ventura": 13, "sonoma": 14, "sequoia": 15,
            "tahoe": 26}
def pourable(tag):
    if tag == "all":
        return True
    tag_arch, _, name = tag.rpartition("_") if tag.startswith("arm64_") else ("x86_64", "", tag)
    return tag_arch == arch and releases.get(name, major + 1) <= major
formulae = {f["name"]: f for f in json.load(sys.stdin).get("formulae", [])}
for name in wanted:
    files = (formulae.get(name, {}).get("bottle", {}).get("stable") or {}).get("files", {})
    if not any(pourable(tag) for tag in files):
        print(name)
' "$@"
}
