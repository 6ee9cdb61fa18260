#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The packages made from a build, as an administrator meets them.
#
#   package-test.sh build BUILD_DIR OUT_DIR    the .deb at this version and at a later one, the .rpm
#   package-test.sh lint OUT_DIR               lintian prints nothing on the .deb
#   package-test.sh rpm OUT_DIR                the .rpm carries the data folder's scriptlets
#   package-test.sh lifecycle OUT_DIR DATA_DIR install, change the lab's files, upgrade, reinstall,
#                                              remove, install again, purge; and the move from the
#                                              folder version 1.0.0 kept the questions in
#
# Exit status 77 (skipped) with a message when this machine cannot run a part. The lifecycle needs
# root, dpkg and apt; it runs only where no bravikon package and none of its folders exist, and it
# leaves the machine as it found it.
set -euo pipefail

SKIP=77
skip() {
    echo "SKIPPED: $*"
    exit $SKIP
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
needs() {
    for program in "$@"; do
        command -v "$program" >/dev/null || skip "needs $program"
    done
}

the_deb() { # the one .deb in a folder
    local found=("$1"/*.deb)
    [ -f "${found[0]}" ] || skip "no package in $1: the PackageBuild test made none"
    echo "${found[0]}"
}

# ---- build --------------------------------------------------------------------------------------

build() {
    local build=$1 out=$2 version
    needs cpack dpkg-deb dpkg-shlibdeps
    [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    rm -rf "$out"
    mkdir -p "$out"
    cd "$build"
    # The same build packed twice; only the version differs, which is all an upgrade needs.
    cpack --config CPackConfig.cmake -G DEB -B "$out/first" >"$out/first.log" 2>&1 ||
        fail "cpack: $(tail -5 "$out/first.log")"
    cpack --config CPackConfig.cmake -G DEB -D CPACK_PACKAGE_VERSION="$version+1" -B "$out/second" \
        >"$out/second.log" 2>&1 || fail "cpack: $(tail -5 "$out/second.log")"
    if command -v rpmbuild >/dev/null; then
        cpack --config CPackConfig.cmake -G RPM -B "$out/rpm" >"$out/rpm.log" 2>&1 ||
            fail "cpack: $(tail -5 "$out/rpm.log")"
    fi
    rm -rf "$out"/*/_CPack_Packages
    ls "$out"/*/*.deb "$out"/*/*.rpm 2>/dev/null
}

# ---- lint ---------------------------------------------------------------------------------------

lint() {
    local out=$1 deb report
    needs lintian
    deb=$(the_deb "$out/first")
    # Run as root, lintian says so first; that line is about this machine, not the package.
    report=$(lintian --no-cfg "$deb" 2>&1 | grep -vx 'running with root privileges is not recommended!' || true)
    [ -z "$report" ] || fail "lintian on $(basename "$deb"):"$'\n'"$report"
    echo "lintian: nothing to say on $(basename "$deb")"

    # Every menu entry starts a program of the package, with an icon and a manual page of its own.
    local root program icon entries=0
    root=$(mktemp -d)
    trap "rm -rf '$root'" EXIT
    dpkg-deb -x "$deb" "$root"
    for entry in "$root"/usr/share/applications/*.desktop; do
        [ -f "$entry" ] || fail "no menu entry in the package"
        entries=$((entries + 1))
        program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -x "$root/usr/bin/$program" ] || fail "$(basename "$entry") starts $program, which the package lacks"
        [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
        ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 ||
            fail "$(basename "$entry") shows the icon $icon, which the package lacks"
        if command -v desktop-file-validate >/dev/null; then
            desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
        fi
    done
    echo "menu entries: $entries, each with its program, icon and manual page"
}

# ---- rpm ----------------------------------------------------------------------------------------

rpm_scripts() {
    local out=$1 rpm scripts files
    needs rpm
    rpm=$(ls "$out"/rpm/*.rpm 2>/dev/null | head -1)
    [ -n "$rpm" ] || skip "no RPM was built (rpmbuild is not installed)"
    scripts=$(rpm -qp --scripts "$rpm")
    # The same seeding as the Debian package's, after installing; a word on erasing.
    grep -q '^postinstall scriptlet' <<<"$scripts" || fail "no postinstall scriptlet"$'\n'"$scripts"
    grep -q '^postuninstall scriptlet' <<<"$scripts" || fail "no postuninstall scriptlet"$'\n'"$scripts"
    local deb_postinst
    deb_postinst=$(dpkg-deb -I "$(the_deb "$out/first")" postinst)
    for line in 'seed_data_folder() {' 'holds_questions "$data" && return 0' 'seed_or_warn "$samples"' \
        "data='/var/lib/bravikon/questions'"; do
        grep -qF "$line" <<<"$scripts" || fail "the RPM's scriptlets lack: $line"
        grep -qF "$line" <<<"$deb_postinst" || fail "the Debian postinst lacks: $line"
    done
    grep -qF 'stay in /var/lib/bravikon/questions' <<<"$scripts" || fail "no word on the data folder at erase"
    # The package owns the program and the samples, never the data folder.
    files=$(rpm -qpl "$rpm")
    grep -qx /usr/bin/bravikon <<<"$files" || fail "no /usr/bin/bravikon in the RPM"
    grep -q '^/usr/share/bravikon/samples/' <<<"$files" || fail "no samples in the RPM"
    ! grep -q '^/var' <<<"$files" || fail "the RPM owns files under /var"
    echo "rpm: $(basename "$rpm") seeds the data folder and keeps it"
}

# ---- lifecycle ----------------------------------------------------------------------------------

lifecycle() {
    local out=$1
    DATA=$2
    [ "$(id -u)" = 0 ] || skip "needs root: installs the package with dpkg"
    needs dpkg apt-get flock cmp iconv
    FIRST=$(the_deb "$out/first")
    SECOND=$(the_deb "$out/second")
    SAMPLES=/usr/share/bravikon/samples
    OLD=/usr/share/bravikon/questions
    DESKTOP=/usr/share/applications/bravikon.desktop

    # One run at a time on this machine, whichever build tree it comes from: a lock on the package
    # database's folder, which leaves no file behind.
    exec 9</var/lib/dpkg
    flock -w 900 9 || fail "another package test held the lock for 15 minutes"

    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' bravikon 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] ||
        skip "a bravikon package is on this machine ($status); the test would change it"
    [ ! -e /usr/share/bravikon ] || skip "/usr/share/bravikon exists; the test would change it"
    # The outermost folder of the data folder's path that is missing now: the test made it.
    MADE=$DATA
    while [ ! -e "$(dirname "$MADE")" ]; do MADE=$(dirname "$MADE"); done
    [ ! -e "$MADE" ] || skip "$DATA exists; the test would change the files in it"

    WORK=$(mktemp -d)
    trap cleanup EXIT
    export DEBIAN_FRONTEND=noninteractive

    step "install $(basename "$FIRST")" dpkg -i "$FIRST"
    [ -d "$DATA" ] || fail "the install made no $DATA"
    [ "$(stat -c '%a %U' "$DATA")" = "755 root" ] || fail "$DATA is $(stat -c '%a %U' "$DATA"), not 755 root"
    diff -r "$SAMPLES" "$DATA" >/dev/null || fail "$DATA does not hold exactly the samples"
    libraries_found
    modules_found
    menu_entry_finds "Какая из этих единиц — основная единица массы в СИ?"

    # The teacher's own question at the front of the first file, naming a picture of the school's.
    local ours="Вопрос нашей школы: что показывает рисунок?"
    {
        printf '%s\r\n' "$ours" "рычаг" "блок" "ворот" "клин" "наш рисунок.bmp" "" "наш рисунок.bmp" | iconv -f UTF-8 -t CP1251
        cat "$SAMPLES/Вопросы1.txt"
    } >"$DATA/Вопросы1.txt"
    # A 2 x 1 picture of 24 bits, red and blue.
    printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\xff\0\0\0\0' \
        >"$DATA/наш рисунок.bmp"
    cp -p "$DATA/Вопросы1.txt" "$DATA/наш рисунок.bmp" "$WORK/"
    (cd "$DATA" && ls -A) >"$WORK/listing"
    menu_entry_finds "$ours"

    step "upgrade to $(basename "$SECOND")" dpkg -i "$SECOND"
    lab_files_kept
    menu_entry_finds "$ours"

    step "reinstall with apt-get" apt-get install -y -q --reinstall --no-install-recommends "$SECOND"
    lab_files_kept
    menu_entry_finds "$ours"

    step "remove" dpkg -r bravikon
    lab_files_kept

    step "install again" dpkg -i "$SECOND"
    lab_files_kept
    menu_entry_finds "$ours"

    step "purge" dpkg -P bravikon
    lab_files_kept
    grep -qF "stay in $DATA" "$WORK/step.log" || fail "the purge did not say where the question files stay"

    # Version 1.0.0 kept the questions in a folder of its own, where the README had teachers
    # replace them: the upgrade moves them out before dpkg removes that folder's files.
    rm -rf "$MADE"
    version_1_0_0 "$WORK/old.deb"
    step "install version 1.0.0" dpkg -i "$WORK/old.deb"
    cp -p "$WORK/Вопросы1.txt" "$WORK/наш рисунок.bmp" "$OLD/"
    step "upgrade from version 1.0.0" dpkg -i "$FIRST"
    for name in Вопросы1.txt "наш рисунок.bmp"; do
        cmp -s "$WORK/$name" "$DATA/$name" || fail "$name of version 1.0.0's folder did not move to $DATA"
    done
    cmp -s "$SAMPLES/Вопросы2.txt" "$DATA/Вопросы2.txt" || fail "Вопросы2.txt of version 1.0.0 did not move"
    [ ! -e "$OLD/Вопросы2.txt" ] || fail "the upgrade left version 1.0.0's own files in $OLD"
    step "purge" dpkg -P bravikon
    echo "package lifecycle: the lab's files stayed byte for byte through every step"
}

# Runs one package operation; its output is kept for the checks that follow.
step() {
    local what=$1
    shift
    echo "== $what"
    "$@" >"$WORK/step.log" 2>&1 || fail "$what: $* failed:"$'\n'"$(cat "$WORK/step.log")"
}

# What version 1.0.0 installed, as far as the questions go: the samples in a folder of the package.
version_1_0_0() {
    local root=$WORK/old
    mkdir -p "$root/DEBIAN" "$root/usr/share/bravikon"
    dpkg-deb -x "$FIRST" "$WORK/unpacked"
    cp -r "$WORK/unpacked$SAMPLES" "$root$OLD"
    cat >"$root/DEBIAN/control" <<EOF
Package: bravikon
Version: 1.0.0
Architecture: $(dpkg --print-architecture)
Maintainer: Bravikon maintainers <bravikon@example.org>
Description: physics quiz for school computer labs (version 1.0.0's layout)
EOF
    dpkg-deb --root-owner-group --build "$root" "$1" >/dev/null
}

# Every program and module the package installed finds its libraries: the dependencies are right.
libraries_found() {
    local file missing
    while read -r file; do
        [ -f "$file" ] && [ "$(head -c 4 "$file" | tail -c 3)" = ELF ] || continue
        missing=$(ldd "$file" 2>&1 | grep 'not found' || true)
        [ -z "$missing" ] || fail "$file lacks libraries:"$'\n'"$missing"
    done < <(dpkg -L bravikon)
}

# The installed game finds the modules it loads at first use: asked about a file on a share
# (loopback, where nothing answers), it opens the share module instead of saying it has none.
modules_found() {
    local err
    err=$(env -i PATH=/usr/bin:/bin HOME="$WORK" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
        bravikon --check '\\127.0.0.1\сеть\вопросы1.txt' 2>&1 >/dev/null || true)
    ! grep -q 'модуль' <<<"$err" || fail "the installed game could not use its share module:"$'\n'"$err"
}

lab_files_kept() {
    [ -d "$DATA" ] || fail "$DATA is gone"
    for name in Вопросы1.txt "наш рисунок.bmp"; do
        cmp -s "$WORK/$name" "$DATA/$name" || fail "$DATA/$name changed"
    done
    (cd "$DATA" && ls -A) | cmp -s - "$WORK/listing" || fail "files came or went in $DATA: $(ls -A "$DATA")"
}

# The program the menu entry starts, in the folder it starts it in: the checker reads the stage
# files there as the game does, and the game shows its window.
menu_entry_finds() {
    local question=$1 path exec report
    path=$(sed -n 's/^Path=//p' "$DESKTOP")
    exec=$(sed -n 's/^Exec=//p' "$DESKTOP")
    [ "$path" = "$DATA" ] || fail "the menu entry starts the game in '$path', not in $DATA"
    mkdir -p -m 700 "$WORK/runtime"
    local environment=(env -i PATH=/usr/bin:/bin HOME="$WORK" LANG=C.UTF-8 XDG_CONFIG_HOME="$WORK/config"
        XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen)
    report=$(cd "$path" && "${environment[@]}" $exec --check --json .) ||
        fail "the checker found problems in $path:"$'\n'"$report"
    grep -qF "\"question\":\"$question" <<<"$report" || fail "the game does not read '$question' in $path"
    (cd "$path" && timeout 60 "${environment[@]}" BRAVIKON_STARTUP_PROBE=1 $exec) |
        grep -q '^first-frame-ms' || fail "the game started from the menu entry showed no window"
}

cleanup() {
    local status=$?
    if [ -n "$(dpkg-query -W -f='${db:Status-Status}' bravikon 2>/dev/null | grep -v not-installed)" ]; then
        dpkg -P bravikon >/dev/null 2>&1 || echo "cleanup: could not purge bravikon" >&2
    fi
    rm -rf "$MADE" /usr/share/bravikon "$WORK"
    exit $status
}

case "${1:-}" in
    build) build "$2" "$3" ;;
    lint) lint "$2" ;;
    rpm) rpm_scripts "$2" ;;
    lifecycle) lifecycle "$2" "${3:?the data folder}" ;;
    *)
        echo "usage: $0 build BUILD_DIR OUT_DIR | lint OUT_DIR | rpm OUT_DIR | lifecycle OUT_DIR DATA_DIR" >&2
        exit 2
        ;;
esac
