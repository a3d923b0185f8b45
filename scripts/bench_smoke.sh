#!/usr/bin/env bash
# Runs every benchmark of a build once, on small data sets, so that a benchmark that no longer
# runs (a crash, a wait that never ends) fails the tests instead of rotting unseen. The figures
# are not checked: only that each program ends well within its time.
#   scripts/bench_smoke.sh BUILD_DIR
set -euo pipefail
build=${1:?"usage: bench_smoke.sh BUILD_DIR"}
limit=${TAMBELIO_BENCH_SMOKE_LIMIT:-300}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

export TAMBELIO_BENCH_SMOKE=1
export QT_QPA_PLATFORM=offscreen
failed=()
for program in "$build"/bench/bench_*; do
    name=$(basename "$program")
    [ -x "$program" ] && [ -f "$program" ] || continue
    # Started by bench_startup, not a benchmark of its own.
    [ "$name" = bench_bare_window ] && continue
    start=$SECONDS
    if timeout --kill-after=10 "$limit" "$program" --data-dir="$data" \
        --benchmark_min_time=0.01 >"$data/$name.log" 2>&1; then
        echo "bench_smoke: $name OK ($((SECONDS - start)) s)"
    else
        echo "bench_smoke: $name FAILED ($((SECONDS - start)) s)" >&2
        tail -n 30 "$data/$name.log" >&2
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench_smoke: échec de ${failed[*]}" >&2
    exit 1
fi
