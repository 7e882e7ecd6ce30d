#!/usr/bin/env bash
# Runs every example of the user guide: each ```sh block of a page, in order, in a scratch copy of
# examples/tank (a page's blocks share it); the ```output block that follows a command block lists
# lines its output (standard output and standard error) must contain, each as a part of one line.
# A command block whose first line is "# exit status N" must end with N, the others with 0.
# Usage: run_guide.sh SOURCE_ROOT BIN_DIR [PAGE.md ...]
set -uo pipefail
src="$1"
bin="$2"
shift 2
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=("$src"/docs/guide/*.md)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export PATH="$bin:$PATH"
failed=0
for page in "${pages[@]}"; do
    name="$(basename "$page")"
    work="$scratch/$name"
    mkdir -p "$work"
    cp -r "$src/examples/tank" "$work/tank"
    rm -f "$work"/tank/torv/*.*
    # Split the page into numbered block files: NNN.sh and NNN.output.
    awk -v dir="$work" '
        /^```sh$/     { n++; file = sprintf("%s/%03d.sh", dir, n); inblock = 1; next }
        /^```output$/ { file = sprintf("%s/%03d.output", dir, n); inblock = 1; next }
        /^```/        { if (inblock) { inblock = 0; close(file); next } }
        inblock       { print > file }
    ' "$page"
    for block in "$work"/[0-9][0-9][0-9].sh; do
        [ -e "$block" ] || continue
        expected_status=0
        first="$(head -1 "$block")"
        if [[ "$first" =~ ^#\ exit\ status\ ([0-9]+)$ ]]; then expected_status="${BASH_REMATCH[1]}"; fi
        out="$(cd "$work/tank" && bash -o pipefail "$block" 2>&1 </dev/null)"
        status=$?
        if [ "$status" != "$expected_status" ]; then
            echo "FAIL $name block $(basename "$block"): exit status $status, expected $expected_status"
            cat "$block"
            echo "$out" | head -40
            failed=1
            continue
        fi
        expect="${block%.sh}.output"
        [ -e "$expect" ] || continue
        while IFS= read -r line; do
            [ -n "$line" ] || continue
            if ! grep -qF -- "$line" <<<"$out"; then
                echo "FAIL $name block $(basename "$block"): no output line holds: $line"
                cat "$block"
                echo "$out" | head -60
                failed=1
            fi
        done <"$expect"
    done
    echo "checked $name"
done
exit $failed
