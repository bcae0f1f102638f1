#!/usr/bin/env bash
# Fails unless GetSolverInfo is the only defined dynamic symbol of the library.
set -euo pipefail
library=$1
symbols=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
if [ "$symbols" != "GetSolverInfo" ]; then
    echo "unexpected dynamic symbols in $library:"
    echo "$symbols"
    exit 1
fi
echo "only GetSolverInfo is exported"
