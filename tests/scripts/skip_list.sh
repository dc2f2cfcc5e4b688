#!/usr/bin/env bash
# scripts/skipped-tests.sh against a made-up ctest run: each kind of skip named with its reason.   skip_list.sh SOURCE_DIR
set -euo pipefail
report=$(realpath "$1")/scripts/skipped-tests.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One block of LastTest.log: block NUMBER NAME OUTPUT
block() {
  printf -- '----------------------------------------------------------\n%s/9 Testing: %s\n%s/9 Test: %s\n' "$1" "$2" "$1" "$2"
  printf 'Command: "/bin/x" "SKIP: in a command line"\nDirectory: /b\n"%s" start time: x\nOutput:\n' "$2"
  printf -- '----------------------------------------------------------\n%s<end of output>\n' "$3"
  printf 'Test time =   0.01 sec\n----------------------------------------------------------\nTest Passed.\n'
}
{
  block 1 'Sweep.NeedsANamespace' $'Running main()\n[ RUN      ] Sweep.NeedsANamespace\n/src/t.cpp:9: Skipped\ncannot create a network namespace here\n(needs root)\n[  SKIPPED ] Sweep.NeedsANamespace (0 ms)\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Sweep.NeedsANamespace\n'
  block 2 'bundle_check_macho' $'ok   one\nSKIP: clang is needed\n'
  block 3 'quiet_script' $'first line\nlast line said\n'
  block 4 'silent_script' ''
  block 5 'accessibility_tests' $'PASS   : A::a()\nSKIP   : A::b() the bus is not active\n   Loc: [a.cpp(3)]\nPASS   : A::c()\n'
  block 6 'Rules.Pass' $'[  PASSED  ] 1 test.\n'
  block 7 'Limits/At.Low/"lowlimit0"' $'/src/q.cpp:57: Skipped\nUBSan needs a descriptor\n[  SKIPPED ] Limits/At.Low/0 (1 ms)\n'
} >"$work/LastTest.log"
cat >"$work/ctest.txt" <<'OUT'
86% tests passed, 0 tests failed out of 7

The following tests did not run:
	  1 - Sweep.NeedsANamespace (Skipped)
	  2 - bundle_check_macho (Skipped)
	  3 - quiet_script (Skipped)
	  4 - silent_script (Skipped)
	  7 - Limits/At.Low/"lowlimit0" (Skipped)
OUT
expected="Skipped: 5 tests, and 1 Qt Test function in tests that passed; each with its reason (every test's whole output is in $work/LastTest.log):
  Sweep.NeedsANamespace: cannot create a network namespace here (needs root)
  bundle_check_macho: clang is needed
  quiet_script: last line said
  silent_script: no reason given
  Limits/At.Low/\"lowlimit0\": UBSan needs a descriptor
  accessibility_tests, A::b(): the bus is not active
Those that need a network namespace run as root, or as any user where user namespaces
are enabled, in a loopback of their own; to run these skipped tests again that way:
  scripts/loopback-only.sh ctest --preset dev -I 0,0,0,1,2,3,4,7"
failures=0
got=$("$report" "$work/ctest.txt" "$work/LastTest.log")
if [[ $got != "$expected" ]]; then
  echo "FAIL the list of skipped tests:"
  diff <(echo "$expected") <(echo "$got") || true
  failures=1
else
  echo "ok   every kind of skip named with its reason"
fi
# Nothing skipped: nothing said.
printf '100%% tests passed, 0 tests failed out of 1\n' >"$work/quiet.txt"
block 6 'Rules.Pass' $'[  PASSED  ] 1 test.\n' >"$work/quiet.log"
got=$("$report" "$work/quiet.txt" "$work/quiet.log")
if [[ -n $got ]]; then
  echo "FAIL said for a run that skipped nothing: $got"
  failures=1
else
  echo "ok   nothing said when nothing was skipped"
fi
exit "$failures"
