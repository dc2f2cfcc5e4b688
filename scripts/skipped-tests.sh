#!/usr/bin/env bash
# Lists every test a ctest run skipped, each with its reason, and how to run them again.
#
#   scripts/skipped-tests.sh CTEST_OUTPUT LAST_TEST_LOG [PRESET]
#
# CTEST_OUTPUT is what ctest printed (its "did not run" list names the skipped tests and
# their numbers), LAST_TEST_LOG its Testing/Temporary/LastTest.log (each test's output, where
# the reason is): GoogleTest's "file:line: Skipped" and the lines after it, a script's
# "SKIP: ..." line, or else the last line the test printed. Qt Test functions skipped inside a
# test that passed ("SKIP   : Class::function() reason") are listed too. Prints nothing when
# nothing was skipped.
set -euo pipefail
output=${1:?usage: skipped-tests.sh CTEST_OUTPUT LAST_TEST_LOG [PRESET]}
log=${2:?usage: skipped-tests.sh CTEST_OUTPUT LAST_TEST_LOG [PRESET]}
preset=${3:-dev}
# No log (ctest never ran a test): nothing to list.
[[ -r $output && -r $log ]] || exit 0
awk -v log_name="$log" -v preset="$preset" '
  function trim(s) { sub(/^[[:space:]]+/, "", s); sub(/[[:space:]]+$/, "", s); return s }
  FNR == NR {
    if (match($0, /^[[:space:]]*[0-9]+ - .* \(Skipped\)$/)) {
      line = trim($0)
      number = line; sub(/ - .*/, "", number)
      name = line; sub(/^[0-9]+ - /, "", name); sub(/ \(Skipped\)$/, "", name)
      skipped[++count] = name
      numbers = numbers "," number
    }
    next
  }
  /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); inOutput = 0; gtest = 0; next }
  /^Output:$/ { inOutput = 1; next }
  /^<end of output>$/ { inOutput = 0; gtest = 0; next }
  !inOutput || /^-+$/ { next }
  gtest && /^\[  SKIPPED \]/ { gtest = 0; next }
  gtest { reason[test] = trim(reason[test] " " trim($0)); next }
  /: Skipped$/ { gtest = 1; reason[test] = ""; next }
  /^SKIP: / { reason[test] = substr($0, 7); next }
  /^SKIP   : / {
    rest = substr($0, 10)
    function_name = rest; sub(/ .*/, "", function_name)
    why = rest; sub(/^[^ ]+ ?/, "", why)
    functions[++functionCount] = test ", " function_name ": " trim(why)
    next
  }
  NF { last[test] = trim($0) }
  END {
    if (count == 0 && functionCount == 0) exit
    printf "Skipped: %d test%s", count, count == 1 ? "" : "s"
    if (functionCount) printf ", and %d Qt Test function%s in tests that passed", functionCount, functionCount == 1 ? "" : "s"
    printf "; each with its reason (every test'"'"'s whole output is in %s):\n", log_name
    for (i = 1; i <= count; ++i) {
      why = reason[skipped[i]] != "" ? reason[skipped[i]] : \
            (last[skipped[i]] != "" ? last[skipped[i]] : "no reason given")
      printf "  %s: %s\n", skipped[i], why
    }
    for (i = 1; i <= functionCount; ++i) printf "  %s\n", functions[i]
    if (count) {
      print "Those that need a network namespace run as root, or as any user where user namespaces"
      print "are enabled, in a loopback of their own; to run these skipped tests again that way:"
      printf "  scripts/loopback-only.sh ctest --preset %s -I 0,0,0%s\n", preset, numbers
    }
  }' "$output" "$log"
