#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program), and starts
# Zonefold, optionally on a picture.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" zonefold
exec "$root/build/release/bin/zonefold" "$@"
