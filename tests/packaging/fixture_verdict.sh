#!/usr/bin/env bash
# The bundle fixtures' one way to judge a check's answer (sourced by bundle_fixtures.sh and
# launch_fixtures.sh): counts the failures in `failures`, for the script's exit status.
failures=0

# verdict NAME WANT STATUS OUTPUT: WANT is "accept" (STATUS 0) or a text the refusal
# (STATUS not 0) must contain; prints one line "ok   ..." or "FAIL ...".
verdict() {
  local name=$1 want=$2 status=$3 out=$4
  if [[ $want == accept ]]; then
    if ((status == 0)); then
      echo "ok   $name: accepted: $(tail -1 <<<"$out")"
      return
    fi
    echo "FAIL $name: refused: $out"
  elif ((status != 0)) && grep -qF -- "$want" <<<"$out"; then
    echo "ok   $name: refused: $(grep -F -- "$want" <<<"$out" | head -1)"
    return
  else
    echo "FAIL $name: expected a refusal saying \"$want\", got (status $status): $out"
  fi
  failures=$((failures + 1))
}
