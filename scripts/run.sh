#!/usr/bin/env bash
# Builds the program for this Linux x86-64 machine and runs it. Run as root
# with apt-get, it first installs the Debian packages the build misses.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2046
install_packages run.sh $(missing_packages $(packages_for app))

program=build/app/src/sumorder
log=build/app/run-build.log
# The first build takes a while: one line says so, cleared on a terminal
# once the report is there.
first=
if [ ! -x "$program" ]; then
    first=1
    if [ -t 2 ]; then
        printf 'run.sh: building sumorder in build/app...' >&2
    else
        printf 'run.sh: building sumorder in build/app\n' >&2
    fi
fi
mkdir -p build/app
# Only the program that runs is built; its output is kept for a failure.
if ! { cmake --preset app && cmake --build --preset app -j "$(nproc)" --target sumorder; } \
    >"$log" 2>&1; then
    [ -n "$first" ] && [ -t 2 ] && printf '\n' >&2
    tail -n 20 "$log" >&2
    printf 'run.sh: the build failed; the whole of its output is in %s\n' "$log" >&2
    exit 1
fi
[ -n "$first" ] && [ -t 2 ] && printf '\r\033[K' >&2
exec "$program" "$@"
