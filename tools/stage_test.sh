#!/usr/bin/env bash
# Builds the extension into a private build directory, stages it beside a copy of the Python
# package and runs pytest against that stage. Several people can work at once, each with a
# build directory of their own:  tools/stage_test.sh /tmp/kb-mine tests/core -q
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
shift
py=.venv/bin/python
[ -x "$py" ] || make .venv/.tools >/dev/null
if [ ! -f "$build/build.ninja" ]; then
  .venv/bin/cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPython_EXECUTABLE="$(realpath $py)" >/dev/null
fi
.venv/bin/cmake --build "$build" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
test -f "$build"/knowledge_base*.so
rm -rf "$build/stage" && mkdir -p "$build/stage"
cp -r python/quorvant "$build/stage/"
cp "$build"/knowledge_base*.so "$build/stage/quorvant/vellix/"
PYTHONPATH="$(realpath "$build/stage")" exec "$py" -m pytest -p no:cacheprovider "$@"
