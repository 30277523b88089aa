#!/bin/sh
# Runs one test process with folders of its own: XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_RUNTIME_DIR and HOME (each mode 0700) inside a new temporary folder, removed when the
# command ends, so no test reads or writes the user's own cache, settings, data, runtime or home
# folder (the copy choosers make their start folder in the home folder).
#   sh own_folders.sh COMMAND [ARGUMENTS...]
set -u
top=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-test.XXXXXX") || exit 1
cleanup() { rm -rf "$top"; }
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -m 0700 "$top/cache" "$top/config" "$top/data" "$top/runtime" "$top/home" || exit 1
export XDG_CACHE_HOME="$top/cache" XDG_CONFIG_HOME="$top/config" XDG_DATA_HOME="$top/data"
export XDG_RUNTIME_DIR="$top/runtime" HOME="$top/home"
"$@"
