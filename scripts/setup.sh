#!/usr/bin/env bash
# Installs the Debian packages Zonefold needs (only those missing) and builds it
# (Release) into build/. Safe to run again: installed packages and an up-to-date
# build are skipped.
#   setup.sh [target...]   build only these targets (default: everything)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$root/scripts/packages.txt")
missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            {
                echo "These Debian packages are missing: ${missing[*]}"
                echo "Installing them needs root, and sudo is not installed. As root, run:"
                echo "  apt-get install --no-install-recommends ${missing[*]}"
                echo "then run this command again."
            } >&2
            exit 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset release -S "$root" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset release -j"$(nproc)" "${targets[@]}"
