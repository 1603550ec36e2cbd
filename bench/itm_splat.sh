#!/bin/bash
# Our ITM beside splat -olditm, point to point, on the terrain profile splat
# itself used. One 3" SRTM tile of fractal ground (fractal_dem.py),
# converted with splat's srtm2sdf; a handful of links of 5-50 km; the same
# .lrp parameters for both. For each link splat runs twice:
#   splat -t A -r B -olditm: its report gives the loss and the mode;
#   splat -t B -r A -p ... -gpsav: keeps the profile it plots, which starts
#     at its -r site, so this one runs from A to B: equal steps from A, the
#     last step short (it ends on B).
# Ours (bench/itm_profile) runs on that profile three ways: whole (A to B,
# resampled to as many equal steps over the whole distance, heights
# interpolated between splat's samples), and cut: without the last sample
# (B itself; "cut 1") and without the last two ("cut 2"), which ends the
# path one full step and the short last one before B.
# Both at two sets of fractions (situations and time 0.5 and 0.5, 0.9 and
# 0.1), and splat's loss with all its digits, from the last point of its
# loss plot (-l), beside ours on the cut profile.
# What it shows (see the report for a run): ours on the profile cut by two
# samples equals splat's printed loss to about its last digit (what is left
# is under 0.02 dB and none on free-space links: within what
# propagation/Itm.h gives for the constants 1.2.2's listing rounds and ours
# does not, though not shown here to be that), so the difference between
# splat and ours on the whole path is its profile stopping short of the
# receiver. splat's loss also depends on which site is -t (its "B->A"
# column); ours on the whole path read from B (our "B->A") changes by
# 0.01 dB at most. The modes are named differently: splat names the
# horizons it sees; ours is the range of the reference attenuation (line of
# sight while the distance is under the sum of the smooth-earth horizon
# distances of the effective heights).
#   usage: bench/itm_splat.sh BUILD_DIR [WORK_DIR]
# Nothing is committed; WORK_DIR (default: a temporary folder removed at the
# end) keeps the tile between runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR]}" && pwd)
itm=$build/bench/itm_profile
# shellcheck source=bench/work.sh
source "$here/work.sh"
bench_work "${2:-}"
py=/usr/bin/python3 # the one python3-gdal is installed for

# One tile, 45-46 N, 7-8 E, 1201 posts a side on whole 3" (the corner half
# a post outside), heights 0-2200 m.
if [ ! -f sdf/45:46:352:353.sdf ]; then
  half=$(echo "1.5 / 3600" | bc -l)
  "$py" "$here/fractal_dem.py" tile.tif "$(echo "7 - $half" | bc -l)" \
    "$(echo "46 + $half" | bc -l)" 1201 3 21
  gdal_translate -q -of SRTMHGT tile.tif N45E007.hgt
  mkdir -p sdf
  (cd sdf && srtm2sdf ../N45E007.hgt >/dev/null)
fi

# The ITM parameters, as splat reads them (.lrp) and as ours takes them,
# with the fractions of situations and time given.
frequency=868
set_parameters() {
  cat >lrp <<EOF
15.000  ; Earth Dielectric Constant (Relative permittivity)
0.005   ; Earth Conductivity (Siemens per meter)
301.000 ; Atmospheric Bending Constant (N-units)
$frequency.000 ; Frequency in MHz (20 MHz to 20 GHz)
5       ; Radio Climate (5 = Continental Temperate)
1       ; Polarization (0 = Horizontal, 1 = Vertical)
$1    ; Fraction of situations
$2    ; Fraction of time
EOF
  parameters=(--permittivity 15 --conductivity 0.005 --n0 301
    --frequency "$frequency" --climate 5 --polarization 1
    --situation "$1" --time "$2")
}

# name, A (lat, lon E, height m), B (lat, lon E, height m)
links=(
  "L05 45.500 7.500 30 45.540 7.540 10"
  "L08 45.100 7.100 60 45.150 7.180 10"
  "L12 45.700 7.200 30 45.790 7.290 10"
  "L20 45.200 7.300 30 45.380 7.300 10"
  "L30 45.200 7.700 30 45.400 7.450 10"
  "L35 45.850 7.100 100 45.600 7.400 20"
  "L45 45.150 7.150 50 45.550 7.200 10"
  "L50 45.100 7.800 200 45.500 7.500 30"
)

site() { printf '%s\n%s\n%s\n%s meters\n' "$1" "$2" \
  "$(echo "360 - $3" | bc -l)" "$4" >"$1.qth"; cp lrp "$1.lrp"; }
# A field of splat's report: the text after "LABEL: ".
report() { sed -n "s/^$2: *//p" "$1" | head -1; }
value() { sed -n "s/.*\<$1=\"\{0,1\}\([^\" ]*\).*/\1/p"; }
# To two decimals, as splat prints its loss.
r2() { printf %.2f "$1"; }

# One table: every link at the fractions of situations and time given.
compare() {
  set_parameters "$1" "$2"
  echo "Fraction of situations $1, of time $2:"
  format='%-4s %6s %7s %7s %-37s %7s %7s %-13s %7s %7s %8s %7s %7s\n'
  # shellcheck disable=SC2059 # the format is the table's
  printf "$format" link km splat "B->A" "splat mode" ours "B->A" "our mode" \
    "cut 1" "cut 2" "cut2 km" s-ours s-cut2
  for link in "${links[@]}"; do
    read -r name alat alon aheight blat blon bheight <<<"$link"
    rm -f ./*-to-*.txt profile.gp
    site A "$alat" "$alon" "$aheight"
    site B "$blat" "$blon" "$bheight"
    # -l plots the loss along the path; its last point is the printed loss
    # with all its digits.
    splat -t A.qth -r B.qth -metric -olditm -d sdf -l loss.png -gpsav \
      >/dev/null 2>&1
    splat_fine=$(tail -1 profile.gp | cut -f2)
    rm -f profile.gp
    splat -t B.qth -r A.qth -metric -olditm -d sdf -p profile.png -gpsav \
      >/dev/null 2>&1
    mv profile.gp "$name.profile"
    # The same samples from B: distances from B, last line first.
    tac "$name.profile" | awk 'NR == 1 { d = $1 } { print d - $1 "\t" $2 }' \
      >"$name.reversed"
    km=$(report A-to-B.txt "Distance to B" | cut -d' ' -f1)
    splat_db=$(report A-to-B.txt "Longley-Rice path loss" | cut -d' ' -f1)
    splat_ba=$(report B-to-A.txt "Longley-Rice path loss" | cut -d' ' -f1)
    splat_mode=$(report A-to-B.txt "Mode of propagation")
    ours=("$itm" "$name.profile" --tx-height "$aheight" --rx-height "$bheight"
      "${parameters[@]}")
    whole=$("${ours[@]}" --resample)
    reversed=$("$itm" "$name.reversed" --tx-height "$bheight" \
      --rx-height "$aheight" "${parameters[@]}" --resample)
    cut1=$("${ours[@]}" --drop-last 1)
    cut2=$("${ours[@]}" --drop-last 2)
    printf '%s whole: %s\n%s cut 1: %s\n%s cut 2: %s\n' "$name" "$whole" \
      "$name" "$cut1" "$name" "$cut2" >>ours.log
    printf '%s splat %.4f (its loss plot) - ours cut 2 %s = %7.4f dB\n' \
      "$name" "$splat_fine" "$(value loss_db <<<"$cut2")" \
      "$(echo "$splat_fine - $(value loss_db <<<"$cut2")" | bc -l)" >>fine.log
    ours_db=$(value loss_db <<<"$whole")
    cut_db=$(value loss_db <<<"$cut2")
    # shellcheck disable=SC2059
    printf "$format" "$name" "$km" "$splat_db" "$splat_ba" "$splat_mode" \
      "$(r2 "$ours_db")" "$(r2 "$(value loss_db <<<"$reversed")")" \
      "$(sed -n 's/.*mode="\([^"]*\)".*/\1/p' <<<"$whole")" \
      "$(r2 "$(value loss_db <<<"$cut1")")" "$(r2 "$cut_db")" \
      "$(value distance_km <<<"$cut2")" \
      "$(r2 "$(echo "$splat_db - $ours_db" | bc -l)")" \
      "$(r2 "$(echo "$splat_db - $cut_db" | bc -l)")"
  done
  echo
  echo "splat's loss with all its digits beside ours on the profile cut by two:"
  cat fine.log
  rm -f fine.log
  echo
  echo "Ours in full (whole: resampled over A to B; cut N: without the last N):"
  cat ours.log
  rm -f ours.log
  echo
}

compare 0.50 0.50
echo
compare 0.90 0.10
