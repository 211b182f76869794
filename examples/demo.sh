#!/bin/sh
# Compiles each example design in a scratch folder and shows what the
# compiler wrote (its messages, the files, the module catalogue and every
# PLA file as plain text, descrambled by scramtool), then minimises each
# module's PLA with crelo1 and shows the result, optimises it with tabtrim
# as the flow does, and maps it with burnmap onto a real device of the
# library into a JEDEC file (decoded by jedutil when it is installed).
# Last, burnrun simulates the fuse maps under fusemaps/ against the vectors
# they hold and shows the reports.
#
# Usage: sh examples/demo.sh [folder of the built programs, default build/bin]
set -eu

bin=$(cd "${1:-build/bin}" && pwd)

# The device each example module is mapped onto. arith's parity output
# asks for an XOR gate, which none of the library's real devices has, so
# burnmap refuses it (Logical Error 5042) and writes no JEDEC file.
device_of() {
    case "$1" in
    decoder) echo P16L8 ;;
    *) echo P22V10 ;;
    esac
}

# jedutil's name of a library device.
decoder_of() {
    case "$1" in
    P*) echo "PAL${1#P}" ;;
    G*) echo "GAL${1#G}" ;;
    esac
}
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
    # reduction strategy (here group reduction with the polarities chosen,
    # so that the PAL16L8's active-low outputs can take the decoder's
    # active-high ones) and writes the PLA the device mapper reads
    # (x.tt1 -> x.tt2).
    for pla in *.tt1; do
        [ -f "$pla" ] || continue
        echo "-- tabtrim $pla -reduce group choose:"
        "$bin/tabtrim" "$pla" -reduce group choose
        echo "-- ${pla%.tt1}.tt2, descrambled:"
        "$bin/scramtool" -d "${pla%.tt1}.tt2" -
    done

    # Map each optimised PLA onto the real device its pins fit and show the
    # JEDEC file (STX and ETX shown as <STX> and <ETX>, CR LF as line ends).
    for pla in *.tt2; do
        [ -f "$pla" ] || continue
        module=${pla%.tt2}
        device=$(device_of "$module")
        echo "-- burnmap $pla -device $device -o $module:"
        if ! "$bin/burnmap" "$pla" -device "$device" -o "$module"; then
            echo "-- (burnmap refused the design: see its messages above)"
            continue
        fi
        echo "-- $module.jed:"
        sed -e 's/\x02/<STX>/' -e 's/\x03/<ETX>/' -e 's/\r$//' "$module.jed"
        if command -v jedutil >/dev/null 2>&1; then
            echo "-- jedutil -view $module.jed $(decoder_of "$device"):"
            jedutil -view "$module.jed" "$(decoder_of "$device")"
        fi
    done

    cd "$work"
done

# The fuse-map simulator on fuse maps written by hand: each run shows its
# report.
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
