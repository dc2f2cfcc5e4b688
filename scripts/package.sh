#!/usr/bin/env bash
# Builds the Linux package and checks it: the .deb with lintian, its installed tree, the
# desktop entry and the AppStream metainfo, and that the icons (PNG and icns) are generated
# from the SVG. Any lintian error or warning, and any AppStream remark, fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_PACKAGING=1 scripts/install-deps.sh run
# The package preset builds the program alone: no tests, nothing CPack would build too.
cmake --preset package >/dev/null
cmake --build --preset package -j"$(getconf _NPROCESSORS_ONLN)" --target norvale-finder icons icns debian_docs
(cd build/package && cpack -G DEB)
deb=$(ls build/package/norvale-finder_*.deb)
lintian --fail-on error,warning "$deb"
id=$(sed -n 's/^set(NF_APP_ID "\(.*\)")$/\1/p' cmake/AppIdentity.cmake)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
for f in usr/bin/norvale-finder \
         usr/share/man/man1/norvale-finder.1.gz \
         usr/share/doc/norvale-finder/changelog.gz \
         usr/share/doc/norvale-finder/copyright \
         usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/icons/hicolor/16x16/apps/$id.png \
         usr/share/icons/hicolor/256x256/apps/$id.png; do
  [[ -s $stage/$f ]] || { echo "package lacks $f" >&2; exit 1; }
done
file "$stage/usr/share/icons/hicolor/16x16/apps/$id.png" | grep -q '16 x 16'
# Every relative link of the installed README and of the pages it links to leads to a file
# the package holds.
for page in "$stage"/usr/share/doc/norvale-finder/README.md "$stage"/usr/share/doc/norvale-finder/docs/*.md; do
  for target in $(grep -o ']([^)#]*' "$page" | sed 's/^](//' | grep -v '://' || true); do
    [[ -e $(dirname "$page")/$target ]] || { echo "${page#"$stage"} links to $target, not in the package" >&2; exit 1; }
  done
done
file build/package/packaging/NorvaleFinder.icns | grep -qi 'icon'
desktop-file-validate "$stage/usr/share/applications/$id.desktop"
# --strict fails on errors, warnings and infos; a pedantic hint is refused here too.
# The metainfo names its developer with <developer>, as AppStream 1.0 asks (it calls
# <developer_name> deprecated); AppStream before 1.0 (Debian 12's 0.16) does not know that
# tag yet and says so, which is the one remark let through there.
appstream=$(appstreamcli validate --no-net --pedantic \
              "$stage/usr/share/metainfo/$id.metainfo.xml" 2>&1) || { echo "$appstream" >&2; exit 1; }
remarks=$(grep '^[EWIP]:' <<<"$appstream" || true)
if dpkg --compare-versions "$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -1)" lt 1.0; then
  remarks=$(grep -v '^I: [^ ]*: unknown-tag developer$' <<<"$remarks" || true)
fi
if [[ -n $remarks ]]; then
  echo "$appstream" >&2; exit 1
fi
dpkg-deb -f "$deb" Package Version Depends
# A private ABI (Qt's qt6-base-private-abi) changes at every point release of the library:
# a package that depends on one breaks at the next update.
if dpkg-deb -f "$deb" Depends | grep -q -- '-private-abi'; then
  echo "the package depends on a private ABI" >&2; exit 1
fi
echo "package OK: $deb"
