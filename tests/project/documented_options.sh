#!/usr/bin/env bash
# The options that the help file, the README's option table and the manual
# page list must be the same set, and qrx must accept each of them: exit
# status 0 and no "Unrecognized option" or "Unknown debug option" message.
# Usage: documented_options.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
source=$(readlink -f "$2")

# Each extractor prints the documented spellings, one a line, as written
# (-Dname=value, -s=, -extend_source, -?): the first word of every entry of
# an option list such as "-t, -tl".
first_words() { sed -e 's/, /\n/g' | awk 'NF { print $1 }'; }

# Help file: the option column (up to two blanks) of lines that start with
# two blanks and a dash.
help_options() {
    awk '/^  -/ { line = substr($0, 3); cut = index(line, "  ");
                  print (cut ? substr(line, 1, cut - 1) : line) }' "$source/host/qrx_hlp.txt" | first_words
}

# README: the code spans of the first cell of table rows that start with
# an option.
readme_options() {
    awk -F'|' '/^\| `-/ { print $2 }' "$source/README.md" | grep -o '`[^`]*`' | tr -d '`' | first_words
}

# Manual page: the tags (the line after .TP) of the OPTIONS section, with
# the arguments of the font macros joined as roff joins them.
man_options() {
    awk '/^\.SH/ { in_options = ($2 == "OPTIONS") }
         in_options && tag && /^\.[BIR]+ / {
             macro = $1; text = substr($0, length(macro) + 2); out = ""; quoted = 0
             for (i = 1; i <= length(text); i++) {
                 c = substr(text, i, 1)
                 if (c == "\"") quoted = !quoted
                 else if (c == " " && !quoted) { if (macro == ".B") out = out " " }
                 else out = out c
             }
             gsub(/\\-/, "-", out); gsub(/\\f[RPBI]/, "", out); print out
         }
         { tag = in_options && /^\.TP/ }' "$source/doc/qrx.1" | first_words
}

make_scratch
cd "$scratch" || exit 1
help_options | sort -u >help.set
readme_options | sort -u >readme.set
man_options | sort -u >man.set
[ "$(wc -l <help.set)" -ge 40 ] || fail "only $(wc -l <help.set) options found in the help file"
expect_same "options of the README (>) against the help file (<)" help.set readme.set
expect_same "options of the manual page (>) against the help file (<)" help.set man.set

# A pager that only takes the help text, for -?, -h and -H.
mkdir pager
printf '#!/bin/sh\ncat >/dev/null\n' >pager/more
chmod +x pager/more
printf '      X = 1\n' >in.F

sort -u help.set readme.set man.set >all.set
while IFS= read -r option; do
    value=()
    files=(in.F out.f)
    case $option in
        -extend_source) value=(72) ;;
        -o) value=(out.f) files=(in.F) ;;
        --output=*) files=(in.F) ;;
        --gnuc=*) option=--gnuc=9.3 ;;
    esac
    PATH="$scratch/pager:$PATH" "$qrx" -nologo "$option" "${value[@]}" "${files[@]}" >out.txt 2>err.txt
    status=$?
    [ $status -eq 0 ] || fail "qrx $option ${value[*]} exited with $status"
    if grep -q -e 'Unrecognized option' -e 'Unknown debug option' out.txt err.txt; then
        fail "qrx does not accept $option:"
        grep -h -e 'Unrecognized option' -e 'Unknown debug option' out.txt err.txt
    fi
done <all.set
echo "$(wc -l <all.set) documented options checked"
finish
