#!/usr/bin/env bash
# clang-format, clang-tidy and cppcheck over the project's own sources and
# tests; any finding fails. clang-tidy reads the linux-x64-clang build's
# compile commands.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
# The peers' programs are what people write with other libraries, built by
# the tests that run them, not by the project.
mapfile -t units < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
    grep -v -E '_windows(_test)?\.cpp$|^tests/probe_e2e/peers/')

echo "== clang-format"
clang-format --dry-run --Werror "${sources[@]}" || status=1

echo "== clang-tidy"
mkdir -p build
cmake --preset linux-x64-clang >/dev/null || status=1
# Every check is an error (.clang-tidy), so the exit status carries findings;
# a unit found clean before, unchanged in all that clang-tidy reads of it,
# is not read again (scripts/tidy.py).
if ! python3 scripts/tidy.py build/linux-x64-clang "${units[@]}" >build/clang-tidy.log 2>&1; then
    grep -E -A3 ': (warning|error):' build/clang-tidy.log || tail -20 build/clang-tidy.log
    status=1
fi
head -1 build/clang-tidy.log

echo "== cppcheck"
cppcheck -j "$(nproc)" --enable=warning,style,performance,portability --std=c++20 --library=googletest \
    --error-exitcode=1 --inline-suppr --suppress=missingIncludeSystem --quiet \
    -I src/arith -I src/driver -I src -I src/probe -I tests -I tests/model src tests bench || status=1

if [ $status = 0 ]; then echo "lint: 3 passed, 0 failed"; else echo "lint: findings above"; fi
exit $status
