#!/bin/sh
# Compiles each example design in a scratch folder and shows what the
# compiler wrote (its messages, the files, the module catalogue and every
# PLA file as plain text, descrambled by scramtool), then minimises each
# module's PLA with crelo1 and shows the result, and optimises it with
# tabtrim as the flow does. Last, burnrun simulates the fuse maps under
# fusemaps/ against the vectors they hold and shows the reports.
#
# Usage: sh examples/demo.sh [folder of the built programs, default build/bin]
set -eu

bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/morv4-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

for source in "$here"/*.mrv; do
    design=$(basename "$source" .mrv)
    mkdir "$work/$design"
    cp "$source" "$work/$design/"
    cd "$work/$design"
    echo "======================================================================"
    echo "== $design.mrv"
    echo "======================================================================"
    "$bin/morvc" "$design"
    echo "-- files written:"
    ls
    echo "-- module catalogue $design.dmc:"
    cat "$design.dmc"
    for pla in *.tt1 *.tt0; do
        [ -f "$pla" ] || continue
        echo "-- $pla, descrambled:"
        "$bin/scramtool" -d "$pla" -
    done

    # Minimise each module's PLA: the heuristic loop with its self-check,
    # as the optimiser runs it (x.tt1 -> x.tt2).
    for pla in *.tt1; do
        [ -f "$pla" ] || continue
        echo "-- minimising $pla:"
        "$bin/crelo1" -DPLA "$pla"
        echo "-- ${pla%.tt1}.tt2, descrambled:"
        "$bin/scramtool" -d "${pla%.tt1}.tt2" -
    done

    # Optimise each module's PLA with tabtrim, which runs crelo1 under a
    # reduction strategy (here group reduction with fixed polarities) and
    # writes the PLA the device mapper reads (x.tt1 -> x.tt2).
    for pla in *.tt1; do
        [ -f "$pla" ] || continue
        echo "-- tabtrim $pla -reduce group fixed:"
        "$bin/tabtrim" "$pla" -reduce group fixed
        echo "-- ${pla%.tt1}.tt2, descrambled:"
        "$bin/scramtool" -d "${pla%.tt1}.tt2" -
    done

    cd "$work"
done

# The fuse-map simulator on fuse maps written by hand (burnmap does not
# write load files yet): each run shows its report.
mkdir "$work/fusemaps"
cd "$work/fusemaps"
for jed in "$here"/fusemaps/*.jed; do
    cp "$jed" .
    name=$(basename "$jed" .jed)
    echo "======================================================================"
    echo "== fusemaps/$name.jed"
    echo "======================================================================"
    "$bin/burnrun" "$name"
    echo "-- simulation report $name.sim:"
    cat "$name.sim"
    echo
done
