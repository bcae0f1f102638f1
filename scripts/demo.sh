#!/usr/bin/env bash
# Installs, builds and runs the stand-in host on its default job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
./build/hostsim "$@"
