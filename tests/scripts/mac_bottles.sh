#!/usr/bin/env bash
# Which of Homebrew's Qt formulae a Mac would have to build from source, from the bottles
# `brew info --json=v2` lists (scripts/mac-bottles.sh), as a table: this macOS's own bottle,
# an older macOS's of the same architecture, "all", and none of these.   mac_bottles.sh SOURCE_DIR
set -euo pipefail
. "$1/scripts/mac-bottles.sh"

# brew_info FORMULA=TAG,TAG ...: an answer of brew info --json=v2 with those bottles.
brew_info() {
  python3 -c '
import json, sys
formulae = []
for given in sys.argv[1:]:
    name, _, tags = given.partition("=")
    files = {tag: {"cellar": ":any", "sha256": "0" * 64} for tag in tags.split(",") if tag}
    formulae.append({"name": name, "bottle": {"stable": {"rebuild": 0, "files": files}}})
print(json.dumps({"formulae": formulae, "casks": []}))
' "$@"
}

failures=0
# major, arch, the bottles (formula=tags;...), the formulae without a bottle ("-": none).
while IFS='|' read -r major arch bottles expected; do
  # shellcheck disable=SC2086 # one formula=tags word each
  got=$(brew_info ${bottles//;/ } | nf_without_bottle "$major" "$arch" qtbase qttools qttranslations |
    tr '\n' ' ')
  got=${got% }
  if [[ ${got:--} == "$expected" ]]; then
    echo "ok   macOS $major $arch, $bottles: ${got:-every one poured}"
  else
    echo "FAIL macOS $major $arch, $bottles: expected $expected, got ${got:--}"
    failures=$((failures + 1))
  fi
done <<'TABLE'
15|arm64|qtbase=arm64_tahoe,arm64_sequoia,arm64_sonoma;qttools=arm64_tahoe,arm64_sequoia;qttranslations=all|-
26|arm64|qtbase=arm64_tahoe,arm64_sequoia;qttools=arm64_tahoe,arm64_sequoia;qttranslations=arm64_sequoia|-
14|arm64|qtbase=arm64_tahoe,arm64_sequoia,arm64_sonoma;qttools=arm64_tahoe,arm64_sequoia;qttranslations=all|qttools
14|arm64|qtbase=arm64_tahoe,arm64_sequoia;qttools=arm64_tahoe,arm64_sequoia;qttranslations=arm64_tahoe|qtbase qttools qttranslations
13|arm64|qtbase=arm64_tahoe,arm64_sequoia,arm64_sonoma;qttools=arm64_sonoma;qttranslations=all|qtbase qttools
15|x86_64|qtbase=arm64_sequoia,sonoma;qttools=arm64_sequoia;qttranslations=all|qttools
15|arm64|qtbase=sequoia;qttools=arm64_sequoia;qttranslations=arm64_sequoia|qtbase
27|arm64|qtbase=arm64_tahoe;qttools=arm64_tahoe;qttranslations=arm64_newname|qttranslations
15|arm64|qtbase=arm64_sequoia|qttools qttranslations
TABLE
exit $((failures > 0))
