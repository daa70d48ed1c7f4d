#!/usr/bin/env bash
# An ordinary user (nobody, when the test runs as root) installs Zonefold into
# ~/.local of a home whose path has a space and Japanese in it, with a PATH that
# lacks ~/.local/bin, as on a stock Debian account. The desktop entry starts the
# installed program through gtk-launch, on a picture with a Japanese name; the
# file manager's MIME association names it (gio mime, the desktop database);
# installing again keeps the record; and zonefold-uninstall leaves ~/.local as it
# was: an empty ~/.local/bin and another program's desktop entry and database
# that were there before stay, everything the installs made goes.
#   test_userinstall.sh <build-folder>   (run inside X by run-in-x.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
build=$(cd "$1" && pwd -P)
id=io.github.zonefold.Zonefold

work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
home="$work/ホーム dir"
mkdir -p "$home/runtime" "$home/.local/bin" "$home/.local/share/applications"
chmod 700 "$home/runtime"
auth=$work/xauthority
cp "${XAUTHORITY:-$HOME/.Xauthority}" "$auth" 2>/dev/null || : >"$auth"
chmod 644 "$auth"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(runuser -u nobody --)
fi
user() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
        DISPLAY="$DISPLAY" XAUTHORITY="$auth" LANG=C.UTF-8 NO_AT_BRIDGE=1 "$@"
}

# Another program already registered for PNG pictures, with its database.
cat >"$home/.local/share/applications/other-viewer.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Other Viewer
Exec=true %f
MimeType=image/png;
ENTRY
[ "$(id -u)" -ne 0 ] || chown -R nobody "$home"
user update-desktop-database -q "$home/.local/share/applications"
[ -f "$home/.local/share/applications/mimeinfo.cache" ] || fail "no database for the fixture"
snapshot() {
    (cd "$home" && find .local -printf '%y %m %p\n' | sort &&
        find .local -type f -exec md5sum {} + | sort -k 2)
}
before=$(snapshot)

# `cmake --install` also writes its own list into the build folder, which belongs
# to someone else here: the user runs the same install script from a folder of
# its own, where that list goes instead.
installer=$work/installer
mkdir "$installer"
sed "s|file(WRITE \"$build/|file(WRITE \"$installer/|" "$build/cmake_install.cmake" \
    >"$installer/cmake_install.cmake"
grep -qF "file(WRITE \"$installer/" "$installer/cmake_install.cmake" ||
    fail "the install script writes its list elsewhere than expected"
chmod -R a+rwX "$installer"
install_as_user() {
    user cmake --install "$installer" --strip --prefix "$home/.local" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install as the user"; }
}
install_as_user

# --- The desktop entry and the MIME association ---------------------------------
desktop=$home/.local/share/applications/$id.desktop
grep -qxF "Exec=\"$home/.local/bin/zonefold\" %f" "$desktop" ||
    fail "Exec does not name the installed program: $(grep '^Exec=' "$desktop")"
grep -qxF "TryExec=$home/.local/bin/zonefold" "$desktop" ||
    fail "TryExec does not name the installed program: $(grep '^TryExec=' "$desktop")"
desktop-file-validate "$desktop" >/dev/null || fail "desktop-file-validate"
mime=$(user gio mime image/png 2>&1) || fail "gio mime: $mime"
grep -qF "$id.desktop" <<<"$mime" || fail "gio mime image/png does not name $id: $mime"
png_line=$(grep '^image/png=' "$home/.local/share/applications/mimeinfo.cache")
[[ $png_line == *"$id.desktop"* && $png_line == *other-viewer.desktop* ]] ||
    fail "the desktop database was not refreshed: $png_line"

# --- Started from the menu entry, on a picture ------------------------------------
picture="$home/写真 1.png"
convert -size 64x48 xc:blue "$picture"
[ "$(id -u)" -ne 0 ] || chown nobody "$picture"
user gtk-launch "$id" "$picture" >"$work/launch.log" 2>&1 ||
    { cat "$work/launch.log"; fail "gtk-launch $id"; }
captioned() { windows_titled "^$1\$" | head -n 1; }
map_dialog() { [[ -n $(captioned 'Map Name') ]]; }
within 30 map_dialog || fail "no map name dialog: gtk-launch did not start the program on the picture"
pid=$(xdotool getwindowpid "$(captioned 'Map Name')")
[ "$(readlink "/proc/$pid/exe")" = "$home/.local/bin/zonefold" ] ||
    fail "the program started is $(readlink "/proc/$pid/exe")"
xdotool windowactivate --sync "$(captioned 'Map Name')" key --clearmodifiers Return
main_window() { [[ -n $(captioned '写真 1.png - Zonefold') ]]; }
within 15 main_window || fail "the caption does not name 写真 1.png"
wmctrl -i -c "$(captioned '写真 1.png - Zonefold')"
gone() { [ ! -e "/proc/$pid" ]; }
within 20 gone || fail "the program did not end after the close request"
pid=

# --- Installed again, then removed without the build folder -----------------------
install_as_user
out=$(user "$home/.local/bin/zonefold-uninstall") || fail "zonefold-uninstall: $out"
[[ $out == "zonefold-uninstall: removed "*" files" ]] || fail "zonefold-uninstall printed: $out"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the uninstall did not leave ~/.local as it was:
$(diff <(echo "$before") <(echo "$after"))"
[ -f "$home/.config/zonefold/Zonefold.ini" ] || fail "the uninstall took the user's settings"
echo "user install, gtk-launch, MIME association, reinstall and uninstall: OK"
