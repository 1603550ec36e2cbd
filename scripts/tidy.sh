#!/bin/bash
# clang-tidy, as .clang-tidy sets it, over the program's own sources (not
# the tests, not generated code) that a configured build compiles; fails on
# any finding. usage: tidy.sh <build folder configured with compile commands>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
python3 - "$root" "$build" <<'PY' | xargs -0 -r -P"$(nproc)" -n1 clang-tidy -p "$build" --quiet
import json, os, sys
root, build = sys.argv[1], sys.argv[2]
files = set()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    inside = os.path.relpath(path, root)
    if not inside.startswith(("..", "tests/", "build")) and \
            not path.startswith(build + os.sep):
        files.add(path)
sys.stdout.write("\0".join(sorted(files)))
PY
