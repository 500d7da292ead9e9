#!/usr/bin/env bash
# planted_failures.sh SCRIPT: runs scripts/SCRIPT against planted programs (VEXLOR_PREBUILT) and
# checks that it exits 0 only when every program passes, and non-zero, naming the cause, when one
# fails, crashes, hangs, is missing or ends without its pass line. "discovery" does the same for
# a ctest run of a test executable whose cases are listed at test time, and "suite" checks that
# scripts/run-suite runs again only a test that hung or died after its pass line, and says so.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant DIR NAME KIND: a program DIR/bin/NAME that behaves as KIND says.
plant() {
    local file=$1/bin/$2
    mkdir -p "$1/bin"
    case $3 in
        pass)    body=$4 ;;
        fail)    body='echo "[  FAILED  ] Planted.Case"; exit 3' ;;
        crash)   body='echo "wine: Unhandled page fault on read access to 00000000 at address 00401234 (thread 0024)" >&2; kill -SEGV $$' ;;
        hang)    body='echo started; exec sleep 600' ;;
        quiet)   body='exit 0' ;;
        missing) return 0 ;;
    esac
    printf '#!/bin/sh\n%s\n' "$body" >"$file"
    chmod +x "$file"
}

# check CASE WANT PATTERNS COMMAND...: runs the script; WANT is pass or fail; each of PATTERNS
# (separated by ' & ') must match a line of its output.
check() {
    local name=$1 want=$2 pattern=$3
    shift 3
    local out=$work/$name.out
    local begin=$SECONDS
    timeout 120 "$@" >"$out" 2>&1
    local rc=$?
    local verdict=ok
    if [ "$want" = pass ] && [ $rc -ne 0 ]; then verdict="exit $rc, expected 0"; fi
    if [ "$want" = fail ] && { [ $rc -eq 0 ] || [ $rc -eq 124 ]; }; then
        verdict="exit $rc, expected a failure within the script's own bound"
    fi
    local each
    while read -r each; do
        grep -qE -- "$each" "$out" || verdict="${verdict/#ok/}; no line matching '$each'"
    done < <(sed 's/ & /\n/g' <<<"$pattern")
    if [ "$verdict" = ok ]; then
        echo "ok: $script $name: exit $rc in $((SECONDS - begin)) s"
    else
        echo "FAILED: $script $name: $verdict; its output:"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    fi
}

wine_run() {
    mkdir -p "$1"
    printf '#!/bin/sh\nexec "$@"\n' >"$1/wine-run"
    chmod +x "$1/wine-run"
}

gtest_pass='echo "[  PASSED  ] 1 test."'
# The cases: the kind of the planted program and whether the script passes with it.
kinds=(pass fail crash hang missing quiet)
declare -A want=([pass]=pass [fail]=fail [crash]=fail [hang]=fail [missing]=fail [quiet]=fail)
# What the output of each script must show for each kind (patterns separated by ' & ').
declare -A shows=(
    [discovery.pass]='100% tests passed'
    [discovery.crash]='Error running test executable'
    [discovery.quiet]='planted_LISTS_NO_TESTS .*Failed'
    [discovery.missing]='planted_NOT_BUILT .*Not Run'
    [discovery.fail]='Planted.Case .*Failed'
    [discovery.hang]='Planted.Case .*Timeout'
    [suite.pass]='^run-suite: every test passed at its first run'
    [suite.hang_once_after_pass]='retried: Planted.Case: hung after its pass line; second run passed'
    [suite.crash_once_after_pass]='retried: Planted.Case: died by SegFault after its pass line; second run passed'
    [suite.hang_after_pass]='retried: Planted.Case: hung after its pass line; second run FAILED again'
    [suite.hang_after_failure]='Planted.Case failed \(Timeout, without its pass line\): no second run'
    [suite.fail]='Planted.Case failed \(Failed, without its pass line\): no second run'
    [suite.hang]='Planted.Case failed \(Timeout, without its pass line\): no second run'
    [suite.crash]='Error running test executable & without a failed test'
    [reliability.pass]='^reliability: all passed'
    [reliability.fail]='^\[  FAILED  \] Planted.Case & leak_cycle_tests: FAILED \(exit 3'
    [reliability.crash]='^wine: Unhandled page fault & crashed: killed by signal SEGV'
    [reliability.hang]='leak_cycle_tests: FAILED \(hung: ended after the bound of 3 s'
    [reliability.missing]='leak_cycle_tests: MISSING'
    [reliability.quiet]='exit 0 without GoogleTest.s pass line'
    [soak.pass]='^soak: clean'
    [soak.fail]='client exit 3 & ^soak: FAILED'
    [soak.crash]='^wine: Unhandled page fault & client crashed: killed by signal SEGV & ^soak: FAILED'
    [soak.hang]='client hung: ended after the bound of 3 s & ^soak: FAILED'
    [soak.missing]='^soak: MISSING: .*soak_(dll_)?peer.exe'
    [soak.quiet]='^soak: FAILED'
    [fuzz.pass]=' clean$'
    [fuzz.fail]='FAILED \(exit 3'
    [fuzz.crash]='FAILED \(crashed: killed by signal SEGV'
    [fuzz.hang]='FAILED \(hung: ended after the bound of 3 s'
    [fuzz.missing]='but no such target'
    [fuzz.quiet]='exit 0 without libFuzzer.s final figures'
)

case $script in
    reliability)
        programs=(hostile_controller_tests.exe hostile_dll_tests.exe leak_cycle_tests.exe
                  dll_lifetime_tests.exe lifecycle_explorer_tests.exe)
        # The planted one sits in the middle: the ones after it must still run.
        planted=leak_cycle_tests.exe
        passing=$gtest_pass
        run=("$top/scripts/reliability")
        ;;
    soak)
        programs=(soak_dll_peer.exe)
        planted=soak_dll_peer.exe
        passing='echo "$1: sent 5 received 5 lost 0 reordered 0 corrupt 0 reconnects 1"'
        run=("$top/scripts/soak" 1)
        ;;
    fuzz)
        programs=()
        for seeds in "$top"/fuzz/corpus/*/; do programs+=("$(basename "$seeds")"); done
        planted=${programs[0]}
        passing='echo "stat::number_of_executed_units: 10"; echo "stat::average_exec_per_sec: 10"'
        run=("$top/scripts/fuzz" 1)
        ;;
    discovery | suite)
        # A test project whose one executable, listed at test time, behaves as the kind says.
        project=$work/project
        mkdir -p "$project"
        cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(planted CXX)
include($top/cmake/DiscoverTests.cmake)
enable_testing()
add_executable(planted planted.cpp)
target_compile_definitions(planted PRIVATE KIND_\${KIND})
vexlor_discover_tests(planted TIMEOUT 3)
EOF
        cat >"$project/planted.cpp" <<'EOF'
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
int main(int argc, char** argv) {
    const bool listing = argc > 1 && std::strcmp(argv[1], "--gtest_list_tests") == 0;
#if defined(KIND_crash)
    if (listing)
        std::raise(SIGSEGV);
#endif
#if defined(KIND_quiet)
    return 0;
#endif
    if (listing) {
        std::puts("Planted.\n  Case");
        return 0;
    }
#if defined(KIND_fail)
    return 3;
#endif
#if defined(KIND_hang)
    std::this_thread::sleep_for(std::chrono::seconds(600));
#endif
#if defined(KIND_hang_after_failure)
    std::puts("[  FAILED  ] Planted.Case (0 ms)\n[  PASSED  ] 0 tests.\n[  FAILED  ] 1 test");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(600));
#endif
    // The "once" kinds misbehave on their first run only.
    std::FILE* seen = std::fopen("ran-once", "r");
    const bool first = seen == nullptr;
    if (seen)
        std::fclose(seen);
    if (std::FILE* mark = std::fopen("ran-once", "w"))
        std::fclose(mark);
    std::puts("[  PASSED  ] 1 test.");
    std::fflush(stdout);
#if defined(KIND_hang_after_pass) || defined(KIND_hang_once_after_pass)
#if defined(KIND_hang_once_after_pass)
    if (first)
#endif
        std::this_thread::sleep_for(std::chrono::seconds(600));
#endif
#if defined(KIND_crash_once_after_pass)
    if (first)
        std::raise(SIGSEGV);
#endif
    return 0;
}
EOF
        if [ "$script" = suite ]; then
            kinds=(pass hang_once_after_pass crash_once_after_pass hang_after_pass hang_after_failure
                   fail hang crash)
            want=([pass]=pass [hang_once_after_pass]=pass [crash_once_after_pass]=pass
                  [hang_after_pass]=fail [hang_after_failure]=fail [fail]=fail [hang]=fail
                  [crash]=fail)
        fi
        for kind in "${kinds[@]}"; do
            dir=$work/build-$kind
            if ! cmake -S "$project" -B "$dir" -DKIND="$kind" >"$work/$kind.configure" 2>&1 ||
               ! cmake --build "$dir" >>"$work/$kind.configure" 2>&1; then
                echo "FAILED: discovery $kind: the planted project did not build:"
                sed 's/^/    /' "$work/$kind.configure"
                failures=$((failures + 1))
                continue
            fi
            [ "$kind" = missing ] && rm -f "$dir/planted"
            if [ "$script" = discovery ]; then
                check "$kind" "${want[$kind]}" "${shows[$script.$kind]}" ctest --test-dir "$dir"
            else
                check "$kind" "${want[$kind]}" "${shows[$script.$kind]}" \
                    "$top/scripts/run-suite" "$dir" "$dir/suite.log" --test-dir "$dir"
            fi
        done
        [ $failures -eq 0 ]
        exit
        ;;
    *)
        echo "usage: planted_failures.sh reliability|soak|fuzz|discovery|suite" >&2
        exit 2
        ;;
esac

for kind in "${kinds[@]}"; do
    dir=$work/$kind
    wine_run "$dir"
    for p in "${programs[@]}"; do plant "$dir" "$p" pass "$passing"; done
    printf 'planted' >"$dir/bin/VexlorProcMsgHelper.dll"
    [ "$kind" = pass ] || { rm -f "$dir/bin/$planted"; plant "$dir" "$planted" "$kind"; }
    check "$kind" "${want[$kind]}" "${shows[$script.$kind]}" \
        env VEXLOR_PREBUILT="$dir" VEXLOR_TIME_BOUND=3 "${run[@]}"
    if [ "$script" = reliability ] && ! grep -q 'lifecycle_explorer_tests: passed' "$work/$kind.out"; then
        echo "FAILED: $script $kind: the programs after the planted one did not all run"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ]
