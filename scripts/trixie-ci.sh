#!/usr/bin/env bash
# Builds and tests the project in a fresh Debian trixie root (GCC 14, Qt 6.8, CMake 3.31,
# clang 19: the closest to what a Mac user gets from Homebrew), checks the formatting with
# clang-format 19, makes the package there, and proves Qt's deployment
# (scripts/check-deploy.sh). Needs root (debootstrap, chroot).
#   scripts/trixie-ci.sh            the root goes to build/trixie-root (made once)
#   NF_TRIXIE_ROOT=DIR scripts/trixie-ci.sh
#   NF_DEBIAN_SUITE=bookworm NF_TRIXIE_ROOT=DIR scripts/trixie-ci.sh   (the same on bookworm)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "${NF_TRIXIE_ROOT:-build/trixie-root}")
mirror=${NF_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${NF_DEBIAN_SUITE:-trixie}

# Where no root of another Debian can be made (no root rights, no mirror), the stage is
# skipped and says why; a failure inside the root fails it.
skip() {
  echo "SKIPPED the $suite stage: $*" >&2
  exit 0
}
[[ $(id -u) == 0 ]] || skip "debootstrap and chroot need root"
if [[ ! -x $root/usr/bin/apt-get ]]; then
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap ||
    skip "debootstrap cannot be installed"
  debootstrap --variant=minbase "$suite" "$root" "$mirror" ||
    skip "debootstrap could not make a $suite root from $mirror"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
for dir in proc sys dev dev/pts; do
  mkdir -p "$root/$dir"
  mount --bind "/$dir" "$root/$dir" || skip "cannot mount /$dir into the root"
  mounted+=("$root/$dir")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# A clean copy of the tree: the files git knows, as they are now.
rm -rf "$root/src"
mkdir -p "$root/src"
git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - | tar -xf - -C "$root/src"

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  /bin/bash -c '
    set -euo pipefail
    cd /src
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git ca-certificates >/dev/null
    scripts/install-deps.sh test
    echo "$(. /etc/os-release && echo "$PRETTY_NAME"): $(g++ --version | head -1); $(cmake --version | head -1);" \
         "Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
    scripts/format-check.sh
    scripts/test.sh
    scripts/package.sh
    if dpkg --compare-versions "$(dpkg-query -W -f="\${Version}" qt6-base-dev)" ge 6.5; then
      scripts/check-deploy.sh # Qt deploys on Linux from 6.5 on
    fi'
