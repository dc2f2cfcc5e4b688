#!/usr/bin/env bash
# Installs the .deb with --no-install-recommends into a fresh Debian root and starts the program on a virtual X display.
#
#   tests/scripts/deb_fresh_root.sh DEB SUITE [BARE_ROOT]
#
# A plugin that no library links (Qt's X11 platform plugin, its SVG icon engine) is missed by
# dpkg-shlibdeps; without it the program cannot start. This shows it: the root is a copy of
# BARE_ROOT (a `debootstrap --variant=minbase SUITE` root) or made afresh, the package and
# Xvfb are installed there without recommendations, and the program must still be running
# 5 s after it started, with no word from Qt about a missing plugin. Runs in a network
# namespace of its own (the program does not scan until asked, but it reads the interfaces).
# Needs root, debootstrap and a Debian mirror (NF_DEBIAN_MIRROR, default deb.debian.org).
set -euo pipefail
deb=$(realpath "${1:?usage: deb_fresh_root.sh DEB SUITE [BARE_ROOT]}")
suite=${2:?usage: deb_fresh_root.sh DEB SUITE [BARE_ROOT]}
bare=${3:-}
mirror=${NF_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# Where no root can be made (not root, no debootstrap, no mirror) it is skipped (status 77).
skip() {
  echo "SKIP: $*"
  exit 77
}
[[ $(id -u) == 0 ]] || skip "making a root needs root (debootstrap, chroot)"
if [[ -z $bare ]] && ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
    skip "debootstrap cannot be installed"
fi
root=$(mktemp -d /var/tmp/nf-fresh-root.XXXXXX)
chmod 755 "$root" # apt downloads as its own user, _apt
cleanup() {
  umount -l "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
if [[ -n $bare ]]; then
  cp -a "$bare/." "$root/"
else
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >/dev/null ||
    skip "debootstrap could not make a $suite root from $mirror"
fi
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root apt-get update -qq
# (apt's own notes of a root without a terminal or an init system are left out)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" xvfb xauth 2>&1 >/dev/null | grep -vE 'posix_openpt|invoke-rc.d' >&2 || true
echo "deb_fresh_root: $(in_root dpkg-query -W -f='${Package} ${Version}\n' norvale-finder) installed in" \
  "a fresh $suite root; Depends: $(dpkg-deb -f "$deb" Depends)"
status=0
out=$(unshare --net chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  HOME=/root xvfb-run -a timeout 5 norvale-finder 2>&1) || status=$?
if [[ $status != 124 ]] || grep -qi 'platform plugin' <<<"$out"; then
  echo "deb_fresh_root: FAIL: the program ended with status $status before 5 s:" >&2
  echo "$out" >&2
  exit 1
fi
echo "deb_fresh_root: ok: the program was still running after 5 s on Xvfb (no Qt plugin missing)"
