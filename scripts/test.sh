#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# Every fuzzing harness for a short while on top of the tests (fuzz/README.md);
# a crash, hang or runaway allocation fails the run. FUZZ_SECONDS=0 leaves it out.
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  ./fuzz/run.sh "${FUZZ_SECONDS:-30}"
fi
