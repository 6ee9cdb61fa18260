# SPDX-License-Identifier: GPL-3.0-or-later
# The lab's question folder: made and seeded by the package, never owned by it, so that no
# upgrade, reinstall, removal or purge changes a file in it.
data='@BRAVIKON_DATA_DIR@'
samples='@BRAVIKON_SAMPLES_DIR@'

# Whether a folder holds a question file: any .txt file, whatever the case of its extension.
holds_questions() {
    for file in "$1"/*.[Tt][Xx][Tt]; do
        [ -f "$file" ] && return 0
    done
    return 1
}

# Copies into the data folder what a folder holds, leaving alone every name already there.
copy_missing() {
    for item in "$1"/*; do
        [ -e "$item" ] || continue
        [ -e "$data/${item##*/}" ] || [ -L "$data/${item##*/}" ] || cp -Rp "$item" "$data/" || return 1
    done
}

# Fills the data folder from a folder, made if need be, as long as it holds no question file.
seed_data_folder() {
    [ -d "$1" ] || return 0
    if [ ! -d "$data" ]; then
        (umask 022 && mkdir -p "$data") || return 1
    fi
    holds_questions "$data" && return 0
    copy_missing "$1"
}

# A folder that cannot be filled costs the lab only the samples: the package installs all the same.
seed_or_warn() {
    seed_data_folder "$1" ||
        echo "bravikon: could not copy the questions from $1 into $data; copy them by hand." >&2
}
