#!/usr/bin/env bash
# Rewrites tests/vectors/kernel_vectors.txt from the MPFR model.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux-x64 >/dev/null
cmake --build --preset linux-x64 --target sumorder_make_vectors >/dev/null
build/linux-x64/tests/model/sumorder_make_vectors > tests/vectors/kernel_vectors.txt
echo "wrote tests/vectors/kernel_vectors.txt ($(grep -vc '^#' tests/vectors/kernel_vectors.txt) cases)"
