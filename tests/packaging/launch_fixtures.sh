#!/usr/bin/env bash
# The bundle check's launch (scripts/launch-check.sh, what check-bundle.sh runs on a Mac)
# against stand-in programs in a bundle whose path has spaces, as a mounted .dmg's has.
# Each stand-in is a real executable, built here from a few lines of C (cc: clang on a Mac),
# as the program is: started straight, not through an interpreter that macOS protects, so
# DYLD_* variables reach it with System Integrity Protection on. It prints the libraries it
# "loads" as dyld would, only when DYLD_PRINT_LIBRARIES=1 reached it, and refuses to start
# on the offscreen platform, which the bundle does not hold.
#   launch_fixtures.sh LAUNCH_CHECK_SCRIPT
set -euo pipefail
check=$(realpath "$1")
# shellcheck source=fixture_verdict.sh
source "$(dirname "$(realpath "$0")")/fixture_verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work # the check keeps dyld's log of a refused launch: here, gone with the rest
# As the CTest environment of the window tests has it: the launch must not pass it on.
export QT_QPA_PLATFORM=offscreen

cat >"$work/stand_in.c" <<'EOF'
/* The program as dyld starts it: its Qt and Cocoa plugin from the bundle, and EXTRA_LIBRARY
   if defined; runs until SIGTERM (ignored when STUBBORN), or ends at once when CRASHES. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if !defined(CRASHES) && !defined(STUBBORN)
static void end(int signal_number) {
  (void)signal_number;
  _exit(0);
}
#endif

int main(int argc, char **argv) {
  const char *platform = getenv("QT_QPA_PLATFORM");
  const char *print = getenv("DYLD_PRINT_LIBRARIES");
  char contents[4096];
  int pid = (int)getpid();
  (void)argc;
  if (platform != NULL && platform[0] != '\0') {
    fprintf(stderr, "qt.qpa.plugin: Could not find the Qt platform plugin \"%s\"\n", platform);
    return 134;
  }
  /* Contents/ is the executable's path less "/MacOS/NAME". */
  snprintf(contents, sizeof contents, "%s", argv[0]);
  for (int i = 0; i < 2; i++) {
    char *slash = strrchr(contents, '/');
    if (slash != NULL) *slash = '\0';
  }
  if (print != NULL && strcmp(print, "1") == 0) {
    fprintf(stderr, "dyld[%d]: <0A1B> /usr/lib/libSystem.B.dylib\n", pid);
    fprintf(stderr, "dyld[%d]: <2C3D> %s/MacOS/../Frameworks/QtCore.framework/Versions/A/QtCore\n",
            pid, contents);
    fprintf(stderr, "dyld[%d]: <4E5F> %s/PlugIns/platforms/libqcocoa.dylib\n", pid, contents);
#ifdef EXTRA_LIBRARY
    fprintf(stderr, "dyld[%d]: <6A7B> %s\n", pid, EXTRA_LIBRARY);
#endif
  }
#ifdef CRASHES
  fprintf(stderr, "could not connect to the window server\n");
  return 6;
#else
#ifdef STUBBORN
  signal(SIGTERM, SIG_IGN);
#else
  signal(SIGTERM, end);
#endif
  for (;;) pause();
#endif
}
EOF

# stand_in NAME [cc -D options...]: a bundle "NAME volume/Norvale Finder.app" whose program
# is the stand-in built with those options.
stand_in() {
  local contents="$work/$1 volume/Norvale Finder.app/Contents"
  shift
  mkdir -p "$contents/MacOS" "$contents/PlugIns/platforms" \
    "$contents/Frameworks/QtCore.framework/Versions/A"
  : >"$contents/PlugIns/platforms/libqcocoa.dylib"
  : >"$contents/Frameworks/QtCore.framework/Versions/A/QtCore"
  # (${1+"$@"}: bash 3.2, a Mac's, calls an empty "$@" unbound under set -u.)
  "${CC:-cc}" -std=c99 -Wall -Wextra -Werror ${1+"$@"} -o "$contents/MacOS/Norvale Finder" \
    "$work/stand_in.c"
}

# expect NAME accept|REASON
expect() {
  local contents="$work/$1 volume/Norvale Finder.app/Contents" out status=0
  out=$("$check" "$contents" "$contents/MacOS/Norvale Finder" 2>&1) || status=$?
  verdict "$1" "$2" "$status" "$out"
}

# Runs until it is told to end, as the program does.
stand_in runs
expect runs accept

# Libraries from outside the bundle and the system: Homebrew's Qt, MacPorts, and a plugin of
# the build machine's own Qt.
stand_in homebrew \
  -DEXTRA_LIBRARY='"/opt/homebrew/opt/qtbase/lib/QtGui.framework/Versions/A/QtGui"'
expect homebrew "loaded libraries from outside the bundle and the system:"
stand_in macports -DEXTRA_LIBRARY='"/opt/local/lib/libz.1.dylib"'
expect macports "/opt/local/lib/libz.1.dylib"
stand_in build-machine \
  -DEXTRA_LIBRARY='"/Users/runner/work/_temp/Qt/6.10.1/macos/plugins/imageformats/libqsvg.dylib"'
expect build-machine "/Users/runner/work/_temp/Qt/6.10.1/macos/plugins/imageformats/libqsvg.dylib"

stand_in crashes -DCRASHES
expect crashes "ended within 5 s (status 6)"

# Ignores SIGTERM: ended all the same, and the check still judges what it loaded.
stand_in stubborn -DSTUBBORN
expect stubborn accept

exit $((failures > 0))
