# Sourced by the bench scripts. bench_work DIR: sets $work to DIR (made if
# missing, kept afterwards, so that slow inputs such as DEMs are made once),
# or with DIR empty to a temporary folder removed at exit; then enters it.
bench_work() {
  if [ -n "${1:-}" ]; then
    mkdir -p "$1"
    work=$(cd "$1" && pwd)
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  cd "$work"
}
