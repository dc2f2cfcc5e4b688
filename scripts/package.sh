#!/usr/bin/env bash
# Builds the Linux package and checks it: the .deb, its installed tree, the desktop entry
# and the AppStream metainfo, and that the icons (PNG and icns) are generated from the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_PACKAGING=1 scripts/install-deps.sh
# The package preset builds the program alone: no tests, nothing CPack would build too.
cmake --preset package >/dev/null
cmake --build --preset package -j"$(getconf _NPROCESSORS_ONLN)" --target norvale-finder icons icns
(cd build/package && cpack -G DEB)
deb=$(ls build/package/norvale-finder_*.deb)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
for f in usr/bin/norvale-finder \
         usr/share/applications/example.norvale.Finder.desktop \
         usr/share/metainfo/example.norvale.Finder.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/example.norvale.Finder.svg \
         usr/share/icons/hicolor/16x16/apps/example.norvale.Finder.png \
         usr/share/icons/hicolor/256x256/apps/example.norvale.Finder.png; do
  [[ -s $stage/$f ]] || { echo "package lacks $f" >&2; exit 1; }
done
file "$stage/usr/share/icons/hicolor/16x16/apps/example.norvale.Finder.png" | grep -q '16 x 16'
file build/package/packaging/NorvaleFinder.icns | grep -qi 'icon'
desktop-file-validate "$stage/usr/share/applications/example.norvale.Finder.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/example.norvale.Finder.metainfo.xml"
dpkg-deb -f "$deb" Package Version Depends
echo "package OK: $deb"
