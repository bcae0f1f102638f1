#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
# Sourced by demo.sh, test.sh and fuzz.sh.
set -euo pipefail

PACKAGES=(coinor-libcbc-dev coinor-libcoinutils-dev pkg-config cmake g++ binutils libgtest-dev libgmock-dev
          clang libclang-rt-dev)

# The memcheck run (test.sh --valgrind, whose arguments a sourced script sees)
# needs valgrind as well.
if [[ " $* " == *" --valgrind "* ]]; then PACKAGES+=(valgrind); fi

install_missing() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build_into() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc)"
}

cd "$(dirname "${BASH_SOURCE[0]}")/.."
install_missing
build_into build -DCMAKE_BUILD_TYPE=RelWithDebInfo
