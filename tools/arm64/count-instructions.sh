#!/usr/bin/env bash
# Counts the instructions the voices take per voice-sample on aarch64, under qemu-user, for each
# instruction set given by name (scalar, neon, ...; default all that the emulated processor has) and 1, 4, 8 and 9 heavy voices, the voice benchmark's patch. Time under an
# emulator means nothing; instructions executed are a fair measure of work between two paths of
# the same processor (not of their speed on a real one: a vector instruction counts as one).
#   tools/arm64/count-instructions.sh [path...]
# Builds what it needs into build-arm64/ (as tools/arm64/test.sh does) and a qemu plug-in that
# counts instructions into build-arm64/qemu-plugin/ (from tools/arm64/count_instructions.c and the
# plug-in interface header of Debian's qemu source package). Each count runs vorn_voice_work for
# two lengths, counting from the render's start, and divides the difference by the voice-samples
# between them. VORN_QEMU_CPU names the emulated processor (default max, every feature qemu has).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/arm64/common.sh
arm64_prepare >/dev/null
cmake --build "$arm64_build" --target vorn_voice_work -j"$jobs" >/dev/null

plugin_dir="$PWD/$arm64_build/qemu-plugin"
plugin="$plugin_dir/libcount_instructions.so"
if [ ! -f "$plugin" ] || [ tools/arm64/count_instructions.c -nt "$plugin" ]; then
    header="$plugin_dir/include/qemu-plugin.h"
    if [ ! -f "$header" ]; then
        rm -rf "$plugin_dir/work"
        source tools/debian-source.sh
        debian_source_setup "$plugin_dir/work"
        # Only the header is needed: the original tarball is fetched, not unpacked whole.
        (cd "$plugin_dir/work/src" && apt-get "${debian_source_apt[@]}" source --download-only qemu >/dev/null 2>&1)
        tarball="$(find "$plugin_dir/work/src" -name 'qemu_*.orig.tar.*' | head -n 1)"
        [ -n "$tarball" ] || { echo "qemu's sources could not be fetched" >&2; exit 1; }
        mkdir -p "$plugin_dir/include"
        tar -xf "$tarball" -C "$plugin_dir/work" --wildcards '*/include/qemu/qemu-plugin.h'
        cp "$(find "$plugin_dir/work" -path '*/include/qemu/qemu-plugin.h' | head -n 1)" "$header.tmp"
        mv "$header.tmp" "$header"
        rm -rf "$plugin_dir/work"
    fi
    gcc -O2 -shared -fPIC -I"$plugin_dir/include" \
        -o "$plugin.tmp" tools/arm64/count_instructions.c
    mv "$plugin.tmp" "$plugin"
fi

program="$PWD/$arm64_build/bench/vorn_voice_work"
cpu=${VORN_QEMU_CPU:-max}
# Instructions of one run of vorn_voice_work (path, voices, blocks).
count() {
    local log
    log="$(mktemp)"
    qemu-aarch64 -cpu "$cpu" -L /usr/aarch64-linux-gnu -plugin "$plugin,from=vorn_render_blocks" -d plugin -D "$log" \
        "$program" "$1" "$2" "$3" >/dev/null
    sed -n 's/^instructions //p' "$log"
    rm -f "$log"
}

paths=("$@")
if [ ${#paths[@]} -eq 0 ]; then
    mapfile -t paths < <(qemu-aarch64 -cpu "$cpu" -L /usr/aarch64-linux-gnu "$program" --paths)
fi
# Counting starts in the render (vorn_render_blocks); the two runs differ by some 250 000
# voice-samples, after the voices' first block, so that the envelopes are mostly past their attack.
# The counts repeat to within a few hundred instructions.
short=1
echo "instructions per voice-sample (heavy patch, qemu -cpu $cpu)"
printf '%-8s' path
for voices in 1 4 8 9; do printf '%12s' "$voices voices"; done
echo
for p in "${paths[@]}"; do
    printf '%-8s' "$p"
    for voices in 1 4 8 9; do
        more=$(( 480 / voices ))
        a=$(count "$p" "$voices" "$short")
        b=$(count "$p" "$voices" $(( short + more )))
        awk -v a="$a" -v b="$b" -v n=$(( more * 512 * voices )) 'BEGIN { printf "%12.1f", (b - a) / n }'
    done
    echo
done
