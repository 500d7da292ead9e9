# Sourced by the scripts: the project's top folder and one way to configure and build a preset.
# shellcheck shell=bash
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# VEXLOR_JOBS caps the parallel jobs on a machine shared with other work.
jobs=${VEXLOR_JOBS:-$(nproc)}

# vexlor_build PRESET LOG [cmake configure options...] [-- targets...]: configures and builds
# PRESET with -j from nproc, output to LOG; on failure prints the errors and the log's name.
# Set VEXLOR_BINARY_DIR to build somewhere else than the preset's folder.
vexlor_build() {
    local preset=$1 log=$2
    shift 2
    local configure=() targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    local dir=${VEXLOR_BINARY_DIR:-$top/build/$preset}
    mkdir -p "$(dirname "$log")"
    if ! { cmake --preset "$preset" -B "$dir" "${configure[@]}" &&
           cmake --build "$dir" -j "$jobs" "${targets[@]}"; } >"$log" 2>&1; then
        grep -E -A3 'error|Error|FAILED' "$log" | head -n 40
        echo "$preset: build failed (full log: $log)" >&2
        return 1
    fi
}
