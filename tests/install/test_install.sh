#!/usr/bin/env bash
# Zonefold installed as a desktop program: `cmake --install --strip` into a new
# prefix gives the executable, desktop entry (naming the installed program by its
# path), icons, AppStream metadata, manual page, README, copyright, the install's
# record and its uninstaller, and nothing that names the build or source folder;
# the validators accept them and compose keeps both languages; the installed
# program answers --help and --version without a display, refuses unknown options
# and a missing display in one line each, and, run by an ordinary user under a
# window manager, keeps its settings in that user's configuration folder.
#   test_install.sh <build-folder>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
id=io.github.zonefold.Zonefold

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix

cmake --install "$build" --strip --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# --- The tree ------------------------------------------------------------------
expected=(
    bin/zonefold
    bin/zonefold-uninstall
    libexec/zonefold/zonefold-decoder
    share/applications/$id.desktop
    share/applications/mimeinfo.cache
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/zonefold.1.gz
    share/doc/zonefold/copyright
    share/doc/zonefold/changelog.gz
    share/doc/zonefold/README.md.gz
    share/zonefold/install-manifest.txt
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
lint=$(mandoc -T lint "$prefix/share/man/man1/zonefold.1.gz" 2>&1) || fail "mandoc -T lint: $lint"
[ -z "$lint" ] || fail "mandoc -T lint: $lint"
zcat "$prefix/share/doc/zonefold/README.md.gz" | grep -q '^# Zonefold' || fail "the README is not the README"
# Nothing installed names the folders it was built from (grep reads the binaries too).
for folder in "$(cd "$build" && pwd -P)" "$(cd "$here/../.." && pwd -P)"; do
    if named=$(grep -rlaF "$folder" "$prefix"); then fail "installed files name $folder: $named"; fi
done
for program in bin/zonefold libexec/zonefold/zonefold-decoder; do
    file "$prefix/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zonefold.1.gz" 2>&1) || fail "man cannot show the page"
for word in SYNOPSIS Zonefold.ini XDG_CONFIG_HOME tiff; do
    grep -q "$word" <<<"$man_text" || fail "manual page does not mention $word"
done

desktop=$prefix/share/applications/$id.desktop
for line in "Exec=$prefix/bin/zonefold %f" "TryExec=$prefix/bin/zonefold" 'Categories=Graphics;WebDevelopment;' 'StartupWMClass=zonefold' \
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
# The catalogue keeps the description in both languages, the release's too.
catalogue=$(zcat "$compose"/share/swcatalog/xml/*.xml.gz)
[ "$(grep -c '<description>' <<<"$catalogue")" -eq 2 ] ||
    fail "the catalogue lacks the English descriptions: $catalogue"
[ "$(grep -c '<description xml:lang="ja">' <<<"$catalogue")" -eq 2 ] ||
    fail "the catalogue lacks the Japanese descriptions: $catalogue"
for text in 'It opens BMP, JPEG' '画面の表示は日本語です' 'The first release' '最初のリリースです'; do
    grep -qF "$text" <<<"$catalogue" || fail "the catalogue lacks \"$text\""
done

# --- No window for --help and --version ----------------------------------------
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/zonefold" --version) || fail "--version exit status"
[[ $out =~ ^Zonefold\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/zonefold" --help) || fail "--help exit status"
grep -q '^Usage: zonefold \[--\] \[PICTURE\]' <<<"$out" || fail "--help printed: $out"

# --- Unknown options and no display: one line, no window, no abort ---------------
# Runs the installed program with no display; sets out, err and status.
run_headless() {
    set +e
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=tty "$@" \
        2>"$work/stderr")
    status=$?
    set -e
    err=$(cat "$work/stderr")
}
usage_error='(usage: zonefold [--] [PICTURE] | --help | --version)'
for option in --bogus -x -platform --HELP; do
    run_headless "$prefix/bin/zonefold" "$option" picture.png
    [ "$status" -eq 2 ] || fail "$option: exit status $status, not 2 ($err)"
    [ "$err" = "zonefold: unknown option '$option' $usage_error" ] || fail "$option printed: $err"
    [ -z "$out" ] || fail "$option printed on standard output: $out"
done
run_headless "$prefix/bin/zonefold" -
[ "$status" -eq 2 ] && [[ $err == "zonefold: a picture cannot be read from standard input"* ]] ||
    fail "a lone -: status $status, $err"
run_headless "$prefix/bin/zonefold"
[ "$status" -eq 1 ] || fail "without a display: exit status $status, not 1 ($err)"
[ "$err" = "zonefold: cannot open a window: no X11 display, DISPLAY is not set" ] ||
    fail "without a display it printed: $err"
run_headless "$prefix/bin/zonefold" -- -odd.png
[ "$status" -eq 1 ] && [ "$(wc -l <<<"$err")" -eq 1 ] || fail "-- -odd.png without a display: $status, $err"
# A display that is named but not there: Qt's own attempt fails, in one line too.
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run_headless env DISPLAY=":$number" "$prefix/bin/zonefold"
[ "$status" -eq 1 ] || fail "with a display that is not there: exit status $status, not 1 ($err)"
[ "$err" = "zonefold: cannot open a window: the X11 display ':$number' cannot be reached" ] ||
    fail "with a display that is not there it printed: $err"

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
echo "install tree, validators, command line, user settings: OK"
