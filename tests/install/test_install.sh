#!/usr/bin/env bash
# Zonefold installed as a desktop program: `cmake --install` into a new prefix
# gives the executable, desktop entry, icons, AppStream metadata, manual page and
# copyright; the validators accept them; the installed program answers --help
# and --version without a display, and, run by an ordinary user under a window
# manager, keeps its settings in that user's configuration folder.
#   test_install.sh <build-folder>
set -euo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
id=io.github.zonefold.Zonefold

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# --- The tree ------------------------------------------------------------------
expected=(
    bin/zonefold
    libexec/zonefold/zonefold-decoder
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/zonefold.1.gz
    share/doc/zonefold/copyright
    share/doc/zonefold/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/$id.png)
done
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/zonefold" ] || fail "bin/zonefold is not executable"
[ -x "$prefix/libexec/zonefold/zonefold-decoder" ] || fail "the decoder is not executable"
mapfile -t installed < <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "${#installed[@]}" -eq "${#expected[@]}" ] ||
    fail "installed files are not just the expected ones: ${installed[*]}"
# Each PNG is as large as the folder it is in says.
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$w $h" = "$size $size" ] || fail "$size-pixel icon is ${w}x$h"
done
gzip -t "$prefix/share/man/man1/zonefold.1.gz" || fail "manual page is not gzip"
man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zonefold.1.gz" 2>&1) || fail "man cannot show the page"
for word in SYNOPSIS Zonefold.ini XDG_CONFIG_HOME tiff; do
    grep -q "$word" <<<"$man_text" || fail "manual page does not mention $word"
done

desktop=$prefix/share/applications/$id.desktop
for line in 'Exec=zonefold %f' 'Categories=Graphics;WebDevelopment;' 'StartupWMClass=zonefold' \
    "Icon=$id" 'MimeType=image/bmp;image/jpeg;image/png;image/gif;image/vnd.microsoft.icon;image/wmf;image/x-wmf;image/emf;image/x-emf;image/tiff;'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks: $line"
done
for key in 'Comment' 'Comment\[ja\]' 'GenericName' 'GenericName\[ja\]'; do
    grep -q "^$key=" "$desktop" || fail "desktop entry lacks $key"
done

# --- The validators ------------------------------------------------------------
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
compose=$work/compose
appstreamcli compose --no-color --prefix=/ --result-root="$compose" --origin=zonefold \
    "$prefix" >"$work/compose.log" 2>&1 || { cat "$work/compose.log"; fail "appstreamcli compose"; }
grep -q 'icon-not-found' "$work/compose.log" && fail "compose finds no icon"
[ -f "$compose/share/swcatalog/icons/zonefold/64x64/$id.png" ] ||
    { cat "$work/compose.log"; fail "compose made no 64-pixel icon"; }

# --- No window for --help and --version ----------------------------------------
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/zonefold" --version) || fail "--version exit status"
[[ $out =~ ^Zonefold\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/zonefold" --help) || fail "--help exit status"
grep -q '^Usage: zonefold \[PICTURE\]' <<<"$out" || fail "--help printed: $out"

# --- Settings of an ordinary user ------------------------------------------------
bash "$here/../x11/run-in-x.sh" "$here/installed_settings.sh" "$prefix/bin/zonefold"

# --- Set-up without root and without sudo ----------------------------------------
if [ "$(id -u)" -eq 0 ] && ! command -v sudo >/dev/null; then
    # A copy of the scripts whose package list names one package that is missing.
    mkdir -p "$work/clone/scripts"
    cp "$here/../../scripts/setup.sh" "$work/clone/scripts/"
    printf '# test\nbash\nzonefold-no-such-package\n' >"$work/clone/scripts/packages.txt"
    chmod -R a+rX "$work/clone"
    if msg=$(runuser -u nobody -- bash "$work/clone/scripts/setup.sh" 2>&1); then
        fail "setup went on without root"
    fi
    grep -q 'zonefold-no-such-package' <<<"$msg" || fail "setup's message names no package: $msg"
    grep -q 'apt-get install' <<<"$msg" || fail "setup's message gives no command: $msg"
fi
echo "install tree, validators, --help/--version, user settings: OK"
