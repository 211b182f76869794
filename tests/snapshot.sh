#!/bin/sh
# Every output of the end-to-end cases and of the example flow, in one folder
# (the tables under tests/files check that nothing is written, and are left out),
# so that a change meant to keep outputs byte-identical can be checked:
#
#   sh tests/snapshot.sh build/bin /tmp/before     (on the old code)
#   sh tests/snapshot.sh build/bin /tmp/after      (on the new code)
#   diff -r /tmp/before /tmp/after
#
# Each case folder's working folder is kept as the commands left it (every
# file, not only the pinned ones) with its transcript; the demo's console
# output is kept with its scratch folder's name replaced.
set -eu
bin=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out/cases"
find "$here" -path "$here/build*" -prune -o -path "$here/tests/files" -prune -o -name cmd -type f -print | sort | while read -r cmd; do
    case_dir=$(dirname "$cmd")
    rel=${case_dir#"$here"/}
    python3 "$here/tests/run_e2e.py" --bin "$bin" --case "$case_dir" \
        --keep "$out/cases/$(echo "$rel" | tr / _)" >/dev/null || true
done
SOURCE_DATE_EPOCH=946684800 TZ=UTC LC_ALL=C sh "$here/examples/demo.sh" "$bin" 2>&1 |
    sed -E 's#/[^ ]*/morv4-demo\.[A-Za-z0-9]+#<work>#g' >"$out/demo.txt" || true
echo "snapshot in $out: $(find "$out" -type f | wc -l) files"
