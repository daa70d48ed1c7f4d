#!/usr/bin/env bash
# The Debian package: cpack -G DEB in the build folder makes
# zonefold_<version>_amd64.deb with the run-time dependencies, the compressed
# manual page, changelog and README, the copyright file, a desktop entry naming
# /usr/bin/zonefold, no uninstaller, hardened programs (stack protector, fortified
# functions, PIE, relro, bind now), and no lintian error or warning. Made twice
# with SOURCE_DATE_EPOCH set, the two packages are the same, byte for byte, and
# no time in them is later than SOURCE_DATE_EPOCH.
#   test_package.sh <build-folder>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

epoch=1765497600 # 2025-12-12
(cd "$build" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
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
for f in ./usr/bin/zonefold ./usr/libexec/zonefold/zonefold-decoder ./usr/share/man/man1/zonefold.1.gz \
    ./usr/share/doc/zonefold/copyright ./usr/share/doc/zonefold/changelog.gz \
    ./usr/share/doc/zonefold/README.md.gz ./usr/share/applications/io.github.zonefold.Zonefold.desktop; do
    grep -qxF "$f" <<<"$contents" || fail "package lacks $f"
done
if grep -q -e '/tst_' -e 'bench' <<<"$contents"; then fail "package holds tests or the benchmark"; fi
# dpkg removes what it installed; the caches are the system's triggers' business.
if grep -q -e 'uninstall' -e 'install-manifest' -e '\.cache$' <<<"$contents"; then
    fail "package holds what only a live install makes: $contents"
fi

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
desktop=$tree/usr/share/applications/io.github.zonefold.Zonefold.desktop
grep -qx 'Exec=/usr/bin/zonefold %f' "$desktop" || fail "desktop entry: $(grep Exec "$desktop")"
grep -qx 'TryExec=/usr/bin/zonefold' "$desktop" || fail "desktop entry: $(grep TryExec "$desktop")"

# --- Hardened as Debian builds its programs -----------------------------------------
for program in usr/bin/zonefold usr/libexec/zonefold/zonefold-decoder; do
    elf=$tree/$program
    readelf -h "$elf" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no relro segment"
    readelf -d "$elf" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not bound at start"
    imports=$(readelf --dyn-syms -W "$elf" | awk '$7 == "UND" {print $8}')
    grep -q '^__stack_chk_fail' <<<"$imports" || fail "$program has no stack protector"
    grep -qE '^__[a-z0-9_]+_chk(@|$)' <<<"$imports" || fail "$program has no fortified functions"
    if command -v hardening-check >/dev/null; then
        # Control-flow protection cannot show: bookworm's C start files lack it.
        hardening-check --nocfprotection "$elf" >"$work/hardening.log" 2>&1 ||
            { cat "$work/hardening.log"; fail "hardening-check $program"; }
    fi
done

# --- The same package again, byte for byte ----------------------------------------------
while read -r _ _ _ day time _; do
    when=$(date -u -d "$day $time" +%s)
    ((when <= epoch)) || fail "a file in the package is dated $day $time, after SOURCE_DATE_EPOCH"
done < <(dpkg-deb -c "$deb")
mkdir "$work/again"
(cd "$build" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB -B "$work/again" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack, the second time"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "the second package differs from the first"

if command -v lintian >/dev/null; then
    lintian --allow-root --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log"; fail "lintian"; }
    grep -E '^(E|W):' "$work/lintian.log" && fail "lintian errors or warnings"
fi
echo "$(basename "$deb"): OK"
