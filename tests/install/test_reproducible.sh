#!/usr/bin/env bash
# Reproducible builds: a copy of the sources, its files freshly dated as in a new
# checkout, is built (Release, the program and its decoder, no compiler cache) in
# other folders than the suite's build. Installed with DESTDIR, both builds give
# the same files, byte for byte, naming neither build's source or build folder;
# packaged with SOURCE_DATE_EPOCH set, they give the same package, and packaging
# builds nothing the package does not hold (the benchmark stays unbuilt).
#   test_reproducible.sh <build-folder>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
build=$(cd "$1" && pwd -P)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/sources
other=$work/build
mkdir "$copy"
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
    tar -C "$copy" -xmf -

generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
started=$SECONDS
(
    unset CMAKE_CXX_COMPILER_LAUNCHER
    export CCACHE_DISABLE=1
    cmake -S "$copy" -B "$other" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
        cmake --build "$other" --target zonefold --parallel "$(nproc)"
) >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the second build failed"; }
echo "second build: $((SECONDS - started)) s"

for tree in "$build" "$other"; do
    DESTDIR=$work/installed-$(basename "$tree") cmake --install "$tree" --prefix /usr >/dev/null ||
        fail "cmake --install $tree"
done
first=$work/installed-$(basename "$build")
second=$work/installed-$(basename "$other")
for program in usr/bin/zonefold usr/libexec/zonefold/zonefold-decoder; do
    [ -f "$first/$program" ] || fail "not installed: $program"
done
diff -r "$first" "$second" >"$work/diff.log" || { cat "$work/diff.log"; fail "the two installs differ"; }
for folder in "$source" "$build" "$copy" "$other"; do
    if named=$(grep -rlaF "$folder" "$first" "$second"); then fail "installed files name $folder: $named"; fi
done

epoch=1765497600
for tree in "$build" "$other"; do
    mkdir "$work/package-$(basename "$tree")"
    (cd "$tree" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB -B "$work/package-$(basename "$tree")") \
        >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack in $tree"; }
done
[ ! -e "$other/bin/zonefold_bench" ] || fail "cpack built the benchmark too"
cmp "$work/package-$(basename "$build")"/*.deb "$work/package-$(basename "$other")"/*.deb ||
    fail "the two packages differ"
echo "two builds in two folders: the same installed files and the same package"
