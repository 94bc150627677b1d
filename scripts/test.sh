#!/usr/bin/env bash
# Builds every target and runs its tests, then prints one line per target.
#
#   scripts/test.sh [TARGET...]     default: the whole matrix
#
# Run as root with apt-get, it installs the toolchains it misses. Without
# them it runs what it can and says what it skipped; with CI=true a skipped
# target is a failure.
set -uo pipefail
cd "$(dirname "$0")/.."

all_targets=(plain linux-x64 linux-x64-clang linux-x64-sanitize linux-x86 windows-x64 windows-x86 static-analysis fresh)
targets=("${@:-${all_targets[@]}}")

. scripts/packages.sh

# Whether this machine has what the target needs.
has_toolchain() {
    if [ "$1" = fresh ]; then
        [ "$(id -u)" = 0 ] && command -v debootstrap >/dev/null && command -v unshare >/dev/null &&
            command -v cmake >/dev/null && command -v python3 >/dev/null &&
            [ -f /usr/include/nlohmann/json.hpp ]
        return
    fi
    command -v cmake >/dev/null && command -v python3 >/dev/null && command -v groff >/dev/null &&
        [ -f /usr/src/googletest/CMakeLists.txt ] && [ -f /usr/include/nlohmann/json.hpp ] &&
        /usr/bin/python3 -c 'import numpy, debian.copyright' 2>/dev/null || return 1
    case $1 in
        plain) command -v g++ >/dev/null && command -v lintian >/dev/null ;;
        linux-x64) command -v g++ >/dev/null && [ -f /usr/include/mpfr.h ] &&
            [ -f /usr/include/benchmark/benchmark.h ] && command -v lintian >/dev/null ;;
        linux-x64-clang) command -v clang++ >/dev/null && [ -f /usr/include/mpfr.h ] &&
            [ -f /usr/include/benchmark/benchmark.h ] && command -v lintian >/dev/null ;;
        linux-x64-sanitize) command -v g++ >/dev/null && [ -f /usr/include/mpfr.h ] ;;
        static-analysis) command -v clang++ >/dev/null && command -v clang-format >/dev/null &&
            [ -f /usr/include/benchmark/benchmark.h ] &&
            command -v clang-tidy >/dev/null && command -v cppcheck >/dev/null &&
            [ -f /usr/include/mpfr.h ] &&
            echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
            clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null ;;
        linux-x86) command -v qemu-i386 >/dev/null && command -v lintian >/dev/null &&
            [ -f /usr/lib/i386-linux-gnu/libstdc++.so.6 ] &&
            echo 'int main(){}' | g++ -m32 -x c++ - -o /dev/null 2>/dev/null ;;
        windows-x64) command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ] ;;
        windows-x86) command -v i686-w64-mingw32-g++-posix >/dev/null &&
            command -v qemu-system-x86_64 >/dev/null && command -v debootstrap >/dev/null &&
            command -v mke2fs >/dev/null ;;
    esac
}

# The README's plain build, as a user types it, then its tests.
run_plain() {
    local log=$1
    # The command as written; the environment only lets it use every core.
    if ! { cmake -S . -B build && CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --build build &&
        (cd build && cpack); } >build/plain.build.log 2>&1; then
        tail -30 build/plain.build.log
        return 2
    fi
    ctest --test-dir build -j 2 --output-on-failure 2>&1 | tee -a "$log"
    return "${PIPESTATUS[0]}"
}

# Configures, builds and tests one preset; the CTest summary goes to $log.
run_preset() {
    local preset=$1 log=$2
    [ "$preset" = plain ] && { run_plain "$log"; return; }
    if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1 ||
        ! cmake --build --preset "$preset" -j "$(nproc)" >"build/$preset.build.log" 2>&1; then
        tail -30 "build/$preset.configure.log" "build/$preset.build.log" 2>/dev/null
        return 2
    fi
    ctest --preset "$preset" -j 2 2>&1 | tee -a "$log"
    return "${PIPESTATUS[0]}"
}

# Nothing the tests started outlives them, even when a test run is cut off.
image_builder=
stop_runtimes() {
    if [ -n "$image_builder" ] && kill -0 "$image_builder" 2>/dev/null; then
        kill -TERM -- "-$image_builder" 2>/dev/null
        wait "$image_builder"
    fi
    [ -d build/windows-x86/guest ] && scripts/guest-run "$PWD/build/windows-x86/guest" --shutdown
    [ -d build/windows-x64/wineprefix ] && scripts/wine-run "$PWD/build/windows-x64/wineprefix" --shutdown
    true
}
trap stop_runtimes EXIT

# The packages of every target asked for that dpkg does not list, installed
# as root with apt-get; without them the targets that need them are skipped.
# shellcheck disable=SC2046
wanted=$(missing_packages $(for target in "${targets[@]}"; do packages_for "$target"; done | tr ' ' '\n' | awk '!seen[$0]++'))
if [ -n "$wanted" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    # shellcheck disable=SC2086
    install_packages test.sh $wanted || echo "== going on with what is here"
fi

# Unchanged sources are compiled once across targets and runs on this
# machine where ccache is installed; paths under the checkout hash as
# relative ones, so that another clone of it hits too, with debug
# information (-g) too: a reused object then names the other clone's
# directory in it, which only a debugger or a sanitizer's report shows.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD \
        CCACHE_NOHASHDIR=true
fi

start=$(date +%s)
mkdir -p build
# A fresh machine builds the emulated machine's image for minutes: it is
# built in its own process group beside the first targets, and waited for
# before windows-x86.
if [[ " ${targets[*]} " == *" windows-x86 "* ]] && has_toolchain windows-x86; then
    setsid scripts/guest-image >build/guest-image.log 2>&1 &
    image_builder=$!
fi

declare -A summary
passed_total=0 failed_total=0 status=0
for target in "${targets[@]}"; do
    if ! has_toolchain "$target"; then
        summary[$target]="SKIPPED: no toolchain (Debian packages: $(packages_for "$target"); fresh also needs root)"
        failed_total=$((failed_total + 1))
        [ "${CI:-}" = true ] && status=1
        continue
    fi
    echo "== $target"
    target_start=$(date +%s)
    log=build/$target.test.log
    mkdir -p build
    : >"$log"
    if [ "$target" = static-analysis ]; then
        # The linters, then each fuzz target for a bounded time.
        if scripts/lint.sh 2>&1 | tee "$log"; [ "${PIPESTATUS[0]}" = 0 ]; then
            passed_total=$((passed_total + 3))
        else
            summary[$target]="FAILED: findings (log: $log)"
            failed_total=$((failed_total + 1))
            status=1
            continue
        fi
        preset=fuzz
    else
        preset=$target
    fi
    if [ "$target" = windows-x86 ]; then
        # The emulated machine's image, built once and cached outside build/.
        image_start=$(date +%s)
        # Started above, since the target has what it needs.
        wait "$image_builder"
        image_status=$?
        image_builder=
        if [ "$image_status" != 0 ]; then
            tail -30 build/guest-image.log
            summary[$target]="FAILED: the guest image (log: build/guest-image.log)"
            failed_total=$((failed_total + 1))
            status=1
            continue
        fi
        echo "== guest image ready after $(($(date +%s) - image_start)) s more: $(tail -1 build/guest-image.log)"
    fi
    run_preset "$preset" "$log"
    result=$?
    if [ "$preset" = fuzz ]; then
        grep -h -E '#[0-9]+[[:space:]]+DONE' build/fuzz/Testing/Temporary/LastTest.log 2>/dev/null |
            sed 's/^/fuzz: /'
    fi
    if [ "$result" != 2 ]; then
        line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
        total=$(sed -nE 's/.* out of ([0-9]+)$/\1/p' <<<"$line")
        failed=$(sed -nE 's/.*passed, ([0-9]+) tests failed.*/\1/p' <<<"$line")
        passed_total=$((passed_total + ${total:-0} - ${failed:-0}))
        failed_total=$((failed_total + ${failed:-0}))
        if [ "$result" = 0 ] && [ "$preset" = fuzz ]; then
            summary[$target]="ok: 3 linters clean, ${total:-0} fuzz targets passed in $(($(date +%s) - target_start)) s"
        elif [ "$result" = 0 ]; then
            summary[$target]="ok: ${total:-0} tests passed in $(($(date +%s) - target_start)) s"
        else
            summary[$target]="FAILED: ${line:-ctest did not finish} (log: $log)"
            [ -n "$failed" ] && [ "$failed" != 0 ] || failed_total=$((failed_total + 1))
            status=1
        fi
    else
        summary[$target]="FAILED: build (logs: build/$preset.configure.log, build/$preset.build.log)"
        failed_total=$((failed_total + 1))
        status=1
    fi
done

echo
echo "== matrix, $(($(date +%s) - start)) s"
for target in "${targets[@]}"; do
    printf '%-20s %s\n' "$target" "${summary[$target]}"
done
echo "matrix: $passed_total passed, $failed_total failed"
exit $status
