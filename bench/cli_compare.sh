#!/bin/bash
# Runs two builds of linkbudget-cli over the same random batches (valid,
# invalid and hostile lines, headers with other columns) and sweeps, in every
# format, and compares standard output, standard error and the exit code byte
# for byte: a change meant to make the program faster must not change what it
# prints.  usage: cli_compare.sh <reference build> <build> [lines]
set -euo pipefail
before=$1/linkbudget-cli
after=$2/linkbudget-cli
lines=${3:-200000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$lines" <<'PY'
import random, sys
work, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
numbers = ['20', '-100', '2400', '-20', '0', '14', '-137', '868', '2.5', '.5',
           '5.', '-0', '0', '-1', '1e-300', '1e300', '1e4000', '-5e', '1e',
           '99999999999999999999999', '3.4028235e38', '3.5e38', '1e-45',
           ' 7 ', '+3', '0x10', '1,5', '', 'abc', '-', '.', 'nan', 'inf',
           '12345678901234567890.123456789', '-0.000001', '433.92']
hostile = ['\0', '\xff', '\xc3', '\xe2\x82', '\xed\xa0\x80', '\xc3\xa9',
           '\xe2\x82\xac', '\x01',
           '\x7f', '\\', '"', '\r']

def figure():
    r = random.random()
    if r < 0.70:
        return '%d' % random.randint(-150, 150) if random.random() < 0.5 else \
            '%.*f' % (random.randint(0, 9), random.uniform(-200, 6000))
    if r < 0.95:
        return random.choice(numbers)
    return random.choice(numbers) + random.choice(hostile)

def quoted(field):
    if random.random() < 0.1 or any(c in field for c in ',"\t'):
        return '"' + field.replace('"', '""') + '"'
    return field

def line(width):
    fields = [figure() for _ in range(width)]
    r = random.random()
    if r < 0.03:
        fields = fields[:random.randint(0, width)]
    elif r < 0.05:
        fields.append(figure())
    if random.random() < 0.1:
        text = '\t'.join(fields)
    else:
        text = ','.join(quoted(f) for f in fields)
    r = random.random()
    if r < 0.01:
        return ''
    if r < 0.02:
        return ' \t '
    return text + ('\r' if random.random() < 0.02 else '')

def write(name, header, width):
    with open('%s/%s' % (work, name), 'w', encoding='latin-1',
              newline='') as f:
        f.write(header)
        for i in range(count):
            f.write(line(width) + '\n')
        f.write('x' * (1 << 20) + 'y\n' + line(width))  # too long, no "\n"

write('plain.csv', '', 6)
write('bom.csv', '\xef\xbb\xbf', 6)
write('header.csv', 'site,TX_POWER,rx-sensitivity,frequency,environment_loss,'
      '"i,d\xff",tx_gain,rx_gain, "na""me\x01"\n', 9)
# Names cut at a NUL repeat each other and a result's column.
write('nul-header.csv', 'site\0a,tx_power,rx_sensitivity,frequency,'
      'environment_loss,tx_gain,rx_gain,site\0b,line\0\n', 9)
PY

status=0
compare() { # label, then the arguments; standard input from $input
  local label=$1
  shift
  "$before" "$@" <"$input" >"$work/out1" 2>"$work/err1" && code1=0 || code1=$?
  "$after" "$@" <"$input" >"$work/out2" 2>"$work/err2" && code2=0 || code2=$?
  if cmp -s "$work/out1" "$work/out2" && cmp -s "$work/err1" "$work/err2" &&
    [ "$code1" = "$code2" ]; then
    printf 'same      %-60s %10d bytes, exit %s\n' "$label" \
      "$(stat -c %s "$work/out1")" "$code1"
  else
    printf 'DIFFERENT %-60s\n' "$label"
    cmp "$work/out1" "$work/out2" || true
    cmp "$work/err1" "$work/err2" || true
    echo "exit $code1 against $code2"
    status=1
  fi
}

for file in plain.csv bom.csv header.csv nul-header.csv; do
  input=$work/$file
  for format in text csv tsv json; do
    for extra in "" "--explain" "--at=5000" "--at=314.74 --fade-margin=10" \
      "--explain --at=1e9 --fade-margin=-3.5"; do
      # shellcheck disable=SC2086
      compare "$file --format=$format $extra" --batch --format=$format $extra
    done
  done
done

input=/dev/null
sweeps=(
  "--sweep frequency=-3:3:0.5 20 -100 -20 0 0"
  "--sweep tx-power=0:99.9:0.1 --sweep frequency=1:1000:7 -100 -20 0 0"
  "--sweep rx-gain=-50:50:0.001 20 -100 2400 -20 0"
  "--sweep environment-loss=-99999999999999999999:99999999999999999999:3333333333333333333 20 -100 2400 0 0"
  "--sweep tx-gain=0.000000001:0.00000002:0.000000001 --sweep rx-sensitivity=-200:100:0.25 20 2400 -20 0"
  "--sweep frequency=1e3:2:1 20 -100 -20 0 0"
  "--sweep frequency=0:0:1 20 -100 -20 0 0"
  "--sweep frequency=2400:2400:1 20 -100 -20 0 0"
)
for sweep in "${sweeps[@]}"; do
  for format in text csv tsv json; do
    for extra in "" "--explain --at=995.2"; do
      # shellcheck disable=SC2086
      compare "--format=$format $extra $sweep" --format=$format $extra $sweep
    done
  done
done
for single in "20 -100 2400 -20 0 0" "14 -137 868 -10 2 2" "20 -100 0 -20 0 0" \
  "20 -100 -1 -20 0 0" "1e4000 0 0 0 0 0" "-- -.5 -100 2400 -20 0 0"; do
  for format in text csv tsv json; do
    # shellcheck disable=SC2086
    compare "--format=$format --explain --at=5000 $single" \
      --format=$format --explain --at=5000 $single
  done
done
exit $status
