#!/usr/bin/env bash
# Builds the program for this Linux x86-64 machine and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" >/dev/null
exec build/app/src/sumorder "$@"
