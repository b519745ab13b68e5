#!/bin/sh
# Interface tests run in a home folder as a user's desktop may have it: the program's settings in
# Arabic with the dark appearance, the desktop's language Arabic. Every test still passes (nothing
# of the user's decides an outcome) and the home folder stays as it was (nothing is written there).
# Arguments: the test programs.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.config/Recory"
printf '[General]\nLanguage_Key=7\nAppLanguage=ar\nAppearanceName=NSAppearanceNameDarkAqua\n' \
    >"$home/.config/Recory/Recory-IOS.ini"
# Every entry with its kind, size and time of change, and each file's checksum.
snapshot() {
    (cd "$home" && find . -printf '%y %s %T@ %p\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
snapshot >"$work/before"
failed=0
for program in "$@"; do
    if ! env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
            XDG_DATA_HOME="$home/.local/share" LANG=ar_SA.UTF-8 LANGUAGE=ar QT_QPA_PLATFORM=offscreen \
            "$program" >"$work/log" 2>&1; then
        echo "$(basename "$program") fails in a home with its settings in Arabic:"
        cat "$work/log"
        failed=1
    fi
done
snapshot >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    echo "the tests changed the home folder:"
    diff "$work/before" "$work/after" || true
    failed=1
fi
exit "$failed"
