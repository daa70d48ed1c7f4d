#!/usr/bin/env bash
# The Debian package: cpack -G DEB in the build folder makes
# zonefold_<version>_amd64.deb with the run-time dependencies, the compressed
# manual page and changelog, the copyright file, and no lintian error.
#   test_package.sh <build-folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
mapfile -t debs < <(find "$work" -maxdepth 1 -name '*.deb')
[ "${#debs[@]}" -eq 1 ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
[[ $(basename "$deb") =~ ^zonefold_[0-9]+\.[0-9]+(\.[0-9]+)?_amd64\.deb$ ]] || fail "package named $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-image-formats-plugins fonts-ipafont-gothic qt6-translations-l10n \
    libqt6svg6 libqt6widgets6 libemf2svg1 libwmf-0.2-7 libc6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/zonefold ./usr/share/man/man1/zonefold.1.gz ./usr/share/doc/zonefold/copyright \
    ./usr/share/doc/zonefold/changelog.gz ./usr/share/applications/io.github.zonefold.Zonefold.desktop; do
    grep -qxF "$f" <<<"$contents" || fail "package lacks $f"
done
if grep -q -e '/tst_' -e 'bench' <<<"$contents"; then fail "package holds tests or the benchmark"; fi

if command -v lintian >/dev/null; then
    lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
    grep '^E:' "$work/lintian.log" && fail "lintian errors"
fi
echo "$(basename "$deb"): OK"
