#!/bin/bash
# The command-line front end: results, --explain, --batch, failures, usage.
set -u
fail=0
check() { # name expected actual
  if [[ "$2" != "$3" ]]; then
    printf 'FAIL %s\n  want: %q\n  got:  %q\n' "$1" "$2" "$3"
    fail=1
  fi
}

check "worked example" "9949 995" "$("$CLI" 20 -100 2400 -20 0 0)"
check "options end at --" "19851 1985" "$("$CLI" -- 20 -100 2400 -20 3 3)"

explain=$("$CLI" --explain 20 -100 2400 -20 0 0)
check "explain" "9949 995
TxPower 20
RxSensitivity -100
Frequency 2400
PowerMargin 120
FreeSpaceLogDistance 3.99778867
ActualLogDistance 2.99778867
TxAntennaGain 0
RxAntennaGain 0
EnvironmentLoss -20" "$explain"

err=$("$CLI" 20 -100 2,5 -20 0 0 2>&1 >/dev/null); rc=$?
check "bad text message" "'2,5' is not a valid floating point value" "$err"
check "bad text exit code" 1 "$rc"

err=$("$CLI" 20 -100 2400 -20 0 "" 2>&1 >/dev/null); rc=$?
check "empty field" "Input data out of range!" "$err"
check "empty field exit code" 1 "$rc"

out=$("$CLI" 20 -100 0 -20 0 0 2>/tmp/cli_err.$$); rc=$?
check "zero frequency result" "100000 100000" "$out"
check "zero frequency report" "log10: SING error" "$(cat /tmp/cli_err.$$)"
check "zero frequency exit code" 0 "$rc"
rm -f /tmp/cli_err.$$

"$CLI" 20 -100 2400 >/dev/null 2>&1; check "too few figures" 2 "$?"
"$CLI" --batch 1 >/dev/null 2>&1; check "figures with --batch" 2 "$?"
"$CLI" --help | grep -q -- "--batch"; check "help" 0 "$?"

batch=$(printf '20\t-100\t2400\t-20\t0\t0\n1e500\t0\t1\t0\t0\t0\n20\t-100\n20\t-100\t-5\t-20\t0\t0\n\t1\t1\t1\t1\t1\n10\t-90\t915\t-15\t2\t2' |
  "$CLI" --batch 2>/dev/null); rc=$?
check "batch" "9949 995
error: Floating point overflow
error: expected 6 tab-separated figures, got 2
error: Invalid floating point operation
error: Input data out of range!
4136 736" "$batch"
check "batch exit code" 0 "$rc"

exit $fail
