#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz/) for a given time and prints, for each, the inputs
# it ran a second after its setup (a scene's target first brings the show to the
# scene's start), by the clock and by the processor time it had (on a shared machine
# the clock's figure falls with the others' load), the goal for it, its inputs in all,
# its coverage (libFuzzer's cov and ft), its corpus before (seeds + kept) and after,
# and any finding. Needs the clang build with the fuzz targets that ./test.sh makes
# (build-clang-sanitize).
#
#   bench/fuzz_show.sh [SECONDS] [TARGET...]
#   bench/fuzz_show.sh --report [TARGET...]    the table again, from the last run's logs
#
# SECONDS (default 600) is the whole run's time, shared among the targets: they run
# ZEK_FUZZ_WORKERS at a time (default: one a core), each for an equal share. TARGET
# names a target (scene_E or scene_E_fuzz); none: every one. Each target's corpus grows
# in build-clang-sanitize/fuzz-corpus/TARGET from its seeds (tests/fuzz/corpus/TARGET,
# the free set's files that a target writes for itself, the show's and the player's seed folders, which a share under a
# minute leaves out: each of their inputs is a whole show); its log is
# build-clang-sanitize/fuzz-logs/TARGET.log and whatever it finds is kept in
# build-clang-sanitize/fuzz-findings. ZEK_FUZZ_SEED fixes libFuzzer's seed; ZEK_FUZZ_BUILD names
# another folder laid out as that build (its tests/ holding the targets). Exits with 1
# when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ZEK_FUZZ_BUILD:-$root/build-clang-sanitize}
seconds=600
report_only=0
if [[ $# -gt 0 && $1 == --report ]]; then
    report_only=1
    shift
fi
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
all_targets=(scene_A scene_B scene_C scene_D scene_E scene_F scene_G scene_H scene_I load_table
    moment input_script frame_list machine link argv zekdata_check show player)
targets=()
for name in "${@:-${all_targets[@]}}"; do targets+=("${name%_fuzz}"); done
for target in "${targets[@]}"; do
    if [ ! -x "$build/tests/${target}_fuzz" ]; then
        echo "no $build/tests/${target}_fuzz: run ./test.sh first (or build fuzz_targets there)" >&2
        exit 2
    fi
done
workers=${ZEK_FUZZ_WORKERS:-$(nproc)}
rounds=$(((${#targets[@]} + workers - 1) / workers))
share=$((seconds / rounds))
[ "$share" -ge 1 ] || share=1
mkdir -p "$build/fuzz-logs" "$build/fuzz-findings" "$build/fuzz-seeds"

# Speed goals: parsers of typed input a thousand inputs a second, scenes fifty.
goal() {
    case $1 in
    scene_*) echo 50 ;;
    moment | input_script | frame_list | machine | link | argv) echo 1000 ;;
    *) echo - ;;
    esac
}

# The folders a target's corpus starts from, besides its own.
seeds_of() {
    local target=$1
    [ -d "$root/tests/fuzz/corpus/$target" ] && echo "$root/tests/fuzz/corpus/$target"
    case $target in
    scene_* | load_table | zekdata_check)
        rm -rf "$build/fuzz-seeds/$target"
        ZEK_FUZZ_WRITE_SEEDS="$build/fuzz-seeds/$target" "$build/tests/${target}_fuzz" >/dev/null 2>&1
        echo "$build/fuzz-seeds/$target"
        ;;
    # A whole show an input: in a short share, no more than the inputs it has kept.
    show) [ "$share" -lt 60 ] || echo "$root/tests/fuzz/seeds" ;;
    player) [ "$share" -lt 60 ] || echo "$root/tests/fuzz/player_seeds" ;;
    esac
    return 0
}

run_target() {
    local target=$1
    local corpus=$build/fuzz-corpus/$target
    local log=$build/fuzz-logs/$target.log
    # libFuzzer first runs every input a corpus holds: in a short share the show's and
    # the player's start afresh, each of their inputs being a whole show.
    if [[ $share -lt 60 && ($target == show || $target == player) ]]; then
        corpus=$build/fuzz-corpus/$target-short
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus"
    local before
    before=$(find "$corpus" -type f | wc -l)
    # A hang: seconds an input may take (a whole show's under the sanitizers, on a busy
    # machine, for the show and the player).
    local timeout=60
    [[ $target == show || $target == player ]] && timeout=300
    local seed_dirs
    mapfile -t seed_dirs < <(seeds_of "$target")
    "$build/tests/${target}_fuzz" -max_total_time="$share" -timeout="$timeout" -print_final_stats=1 \
        -seed="${ZEK_FUZZ_SEED:-0}" -artifact_prefix="$build/fuzz-findings/$target-" \
        "$corpus" "${seed_dirs[@]}" >"$log" 2>&1 || true
    local seeds=0
    [ "${#seed_dirs[@]}" -eq 0 ] || seeds=$(find "${seed_dirs[@]}" -type f | wc -l)
    echo "corpus before: $before after: $(find "$corpus" -type f | wc -l) seeds: $seeds" >>"$log"
}

if [ "$report_only" = 0 ]; then
    echo "${#targets[@]} targets, $workers at a time, ${share} s each"
    running=0
    for target in "${targets[@]}"; do
        if [ "$running" -ge "$workers" ]; then
            wait -n || true
            running=$((running - 1))
        fi
        run_target "$target" &
        running=$((running + 1))
    done
    wait
fi

found=0
printf '%-14s %9s %9s %5s %10s %6s %7s %15s  %s\n' target inputs/s cpu/s goal inputs cov ft corpus findings
for target in "${targets[@]}"; do
    log=$build/fuzz-logs/$target.log
    [ -f "$log" ] || continue
    rates=$(grep -a -o 'after setup: .*' "$log" | tail -1 || true)
    rate=$(sed -E 's/.* s, ([0-9]+) a second,.*/\1/' <<<"$rates")
    cpu_rate=$(sed -E 's/.*, ([0-9]+) a second of processor time/\1/' <<<"$rates")
    # A target that found something stops without its final figures: its last line of
    # progress tells how far it came.
    inputs=$(grep -a -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    [ -n "$inputs" ] || inputs=$(grep -a -E '^#[0-9]+' "$log" | tail -1 | sed -E 's/^#([0-9]+).*/\1/' || true)
    coverage=$(grep -a -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$coverage")
    ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$coverage")
    corpus=$(grep -a -o 'corpus before: [0-9]* after: [0-9]* seeds: [0-9]*' "$log" |
        sed -E 's/corpus before: ([0-9]+) after: ([0-9]+) seeds: ([0-9]+)/\3+\1 -> \2/' || true)
    findings=$(grep -a -E 'ERROR: |SUMMARY: |runtime error|went wrong|for the text|the loads: |zekdata --check: |has not ended' "$log" |
        sort -u | head -3 | tr '\n' ' ' || true)
    # A slow input (libFuzzer keeps it as slow-unit-*) is no fault; any other it keeps is.
    written=$(grep -a -o 'Test unit written to .*' "$log" | grep -v '/[a-z_]*-slow-unit-' | head -1 || true)
    if [ -n "$findings" ] || [ -n "$written" ]; then
        [ -n "$findings" ] || findings="$written "
        found=1
        findings="$findings(see $log)"
    else
        findings=none
    fi
    printf '%-14s %9s %9s %5s %10s %6s %7s %15s  %s\n' "$target" "${rate:-?}" "${cpu_rate:-?}" "$(goal "$target")" "${inputs:-?}" "${cov:-?}" \
        "${ft:-?}" "${corpus:-?}" "$findings"
done
exit "$found"
