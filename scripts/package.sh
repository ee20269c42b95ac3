#!/usr/bin/env bash
# Builds the Debian package: a Release build without sanitizers or tests in build-deb/, then
# cpack. The package lands in build-deb/ (tarq-utility_<version>_<arch>.deb).
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-deb -DCMAKE_BUILD_TYPE=Release -DTARQ_SANITIZE=OFF \
  -DTARQ_BUILD_TESTS=OFF -DTARQ_BUILD_BENCH=OFF
(cd build-deb && cpack -G DEB)
ls -l build-deb/tarq-utility_*.deb
