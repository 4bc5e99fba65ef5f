#!/usr/bin/env bash
# Sets everything up, then starts the demo from the repository root, where
# its images/ and Fonts/ are found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/src/tolvane
