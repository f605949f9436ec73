#!/bin/bash
# The bash completion of tagwell and tagwell-render, as bash runs it: `complete -p` names the
# functions, and each line of the table below, completed in a folder of sample files, offers
# the words it lists (and none of those it must not).
#
# completion_test.sh COMPLETION_FILE BIN_DIR: the completion script, and the folder with the
# tagwell and tagwell-render it asks.
set -u
completion=$1
bin=$2
failures=0
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here" || exit 1
touch SMITH.TGW JONES.TGW book.csv cards.vcf notes.txt
mkdir sub

# Completes LINE (the cursor at its end) in a fresh bash and prints the words offered.
offered() {
    PATH="$1:/usr/bin:/bin" bash --norc -c '
        source /usr/share/bash-completion/bash_completion
        source "$0"
        line=$1
        read -r -a COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        # The word breaks bash makes at "=".
        words=()
        for w in "${COMP_WORDS[@]}"; do
            if [[ $w == --*=* ]]; then words+=("${w%%=*}" "=" "${w#*=}"); else words+=("$w"); fi
        done
        COMP_WORDS=("${words[@]}")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        function=$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+) .*/\1/")
        "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$2"
}

# check LINE WANTED [UNWANTED]: each word of WANTED is offered, none of UNWANTED.
check() {
    local line=$1 wanted=$2 unwanted=${3-} got word
    got=$(offered "$bin" "$line")
    for word in $wanted; do
        grep -qxF -- "$word" <<<"$got" || { echo "FAIL: '$line' does not offer $word; it offers: $(echo $got)"; failures=$((failures + 1)); }
    done
    for word in $unwanted; do
        grep -qxF -- "$word" <<<"$got" && { echo "FAIL: '$line' offers $word; it offers: $(echo $got)"; failures=$((failures + 1)); }
    done
}

registered=$(PATH="$bin:/usr/bin:/bin" bash --norc -c 'source "$0"; complete -p tagwell tagwell-render' "$completion")
for want in "complete -F _tagwell tagwell" "complete -F _tagwell_render tagwell-render"; do
    grep -qxF -- "$want" <<<"$registered" || { echo "FAIL: complete -p shows no '$want': $registered"; failures=$((failures + 1)); }
done

stock=$("$bin/tagwell-render" --list-stock | cut -d ' ' -f 1 | grep '^avery-51' | tr '\n' ' ')
[ -n "$stock" ] || { echo "FAIL: tagwell-render --list-stock lists no avery-51 stock"; failures=$((failures + 1)); }

#     line                              offered                                    not offered
check "tagwell "                        "import export print --help --version"    "SMITH.TGW"
check "tagwell --v"                     "--version"                                "--help"
check "tagwell import --"               "--columns --replace --quiet --help"       "--copies --code"
check "tagwell import --line"           "--line1 --line2 --line4"                  "--line1="
check "tagwell import "                 "book.csv cards.vcf sub"                   "SMITH.TGW notes.txt"
check "tagwell export "                 "SMITH.TGW JONES.TGW sub"                  "book.csv notes.txt"
check "tagwell print S"                 "SMITH.TGW"                                "JONES.TGW"
check "tagwell print --"                "--copies --code --port --help"            "--columns"
check "tagwell print --code "           "enhanced alternate elite condensed reset" "SMITH.TGW"
check "tagwell print -c el"             "elite"                                    "enhanced"
check "tagwell print --port "           "LPT1 LPT2 LPT3"                           "SMITH.TGW"
check "tagwell print --copies "         ""                                         "SMITH.TGW"
check "tagwell-render --st"             "--stock= --start="                        "--stock"
check "tagwell-render --stock=avery-51" "$stock"                                   "continuous"
check "tagwell-render -s cont"          "continuous"                               "avery-5160"
check "tagwell-render --model="         "9-pin 24-pin"                             ""
check "tagwell-render "                 "notes.txt SMITH.TGW sub"                  "--stock="

# The options come from the commands' help as it is now: a tagwell whose print command
# lists one more option has it completed.
mkdir "$here/newer"
cat >"$here/newer/tagwell" <<'HELP'
#!/bin/sh
echo "Usage: tagwell print [OPTION]... FILE.TGW..."
echo "  -n, --copies N  copies of each label"
echo "      --stock NAME  a stock"
echo "      --frobnicate  something new, described"
echo "                    --on two rows"
echo "      --first TEXT  one of a kind"
echo "                    --second, --third alike"
HELP
chmod +x "$here/newer/tagwell"
ln -s "$bin/tagwell-render" "$here/newer/tagwell-render"
saved=$bin
bin="$here/newer"
check "tagwell print --"                "--copies --stock --frobnicate --first --second --third" "--code --on"
check "tagwell print --third "          ""                                         "SMITH.TGW"
check "tagwell print --stock "          "$stock continuous"                        "SMITH.TGW"
bin=$saved

if [ "$failures" -ne 0 ]; then
    echo "$failures completion checks failed"
    exit 1
fi
echo "every completion check passed"
