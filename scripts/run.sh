#!/usr/bin/env bash
# Builds the program for this Linux x86-64 machine and runs it. Run as root
# with apt-get, it first installs the Debian packages the build misses.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2046
install_packages run.sh $(missing_packages $(packages_for app))
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" >/dev/null
exec build/app/src/sumorder "$@"
