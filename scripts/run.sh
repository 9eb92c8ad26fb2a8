#!/usr/bin/env bash
# The main job on the embedded default database: installs what is missing,
# builds, and prepares the sample report (samples/) from its SQLite database
# into a native page file and a PDF, both written to build/run/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target prepare_report samples

mkdir -p build/run
cp build/release/samples/sample_report.def build/release/samples/sample.db build/run/
cd build/run
rm -f sample.rpf sample.pdf
../release/tools/prepare_report sample_report.def sample.rpf sample.pdf
echo "run: $(pwd)/sample.rpf and $(pwd)/sample.pdf"
