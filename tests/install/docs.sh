#!/usr/bin/env bash
# Keeps the manual and the bash completion in step with the tool. From `devpath --help`
# it takes the commands and options, and from each `devpath COMMAND --help` (and
# `devpath COMMAND SUBCOMMAND --help` where a command has subcommands) that command's
# options: those in its usage lines and those that start its option rows. Then:
#   - the manual has a section (.SS) for every command and subcommand, naming each of
#     its options, its SYNOPSIS shows every command (and subcommand), and its OPTIONS
#     section names the options of `devpath --help`;
#   - the completion offers every command, subcommand and option where it belongs,
#     and nothing that the help does not list; an option whose usage lists its values
#     (--kind boot|driver) completes exactly those;
#   - options that take a file or a directory complete names of those.
#   docs.sh DEVPATH MANUAL COMPLETION WORK
set -uo pipefail
devpath=$(realpath "$1") manual=$(realpath "$2") completion=$(realpath "$3") work=$4
failures=0 checks=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() { checks=$((checks + 1)); }

# Options of a help text (standard input), one per line.
help_options() {
  awk '
    function tokens(text) {
      while (match(text, /(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*/)) {
        token = substr(text, RSTART, RLENGTH)
        sub(/^[^-]/, "", token)
        print token
        text = substr(text, RSTART + RLENGTH)
      }
    }
    /^Usage:/ { usage = 1 }
    /^[ \t]*$/ { usage = 0 }
    usage { tokens($0); next }
    /^[ \t]+-/ {
      row = $0
      sub(/^[ \t]+/, "", row)
      split(row, parts, /   */)  # the option (and its value) ends at two blanks
      tokens(parts[1])
    }
  ' | sort -u
}

# Options of a help text's usage lines that list their values ("--kind boot|driver"),
# one "OPTION VALUE VALUE..." a line.
help_choices() {
  awk '
    /^Usage:/ { usage = 1 }
    /^[ \t]*$/ { usage = 0 }
    usage {
      for (i = 1; i < NF; i++) {
        option = $i; value = $(i + 1)
        gsub(/[][]/, "", option); gsub(/[][]/, "", value)
        if (option ~ /^--[a-z]/ && value ~ /^[a-z0-9-]+(\|[a-z0-9-]+)+$/) { gsub(/\|/, " ", value); print option, value }
      }
    }
  ' | sort -u
}

# Command names of `devpath --help`: the first word of each row under "Commands:".
help_commands() {
  awk '/^Commands:/ { in_list = 1; next } /^[^ \t]/ || /^[ \t]*$/ { in_list = 0 } in_list { print $1 }'
}

# Subcommands of COMMAND, from the usage lines of its help ("devpath boot list ...").
help_subcommands() {
  local command=$1
  awk -v command="$command" '
    /^Usage:/ { usage = 1 }
    /^[ \t]*$/ { usage = 0 }
    usage {
      for (i = 1; i < NF; i++) {
        if ($i == "devpath" && $(i + 1) == command && $(i + 2) ~ /^[a-z][a-z-]*$/) print $(i + 2)
      }
    }
  ' | sort -u
}

# The manual's text with roff escapes for fonts, hyphens and quotes removed, and
# "@@SECTION title" marking each .SH and .SS heading.
manual_text() {
  sed -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\(aq/'"'"'/g' \
    -e 's/\\(dq/"/g' -e 's/^\.S[HS] *"\{0,1\}\([^"]*\)"\{0,1\} *$/@@SECTION \1/' "$manual"
}

# The text of one section of the manual, by its heading ("boot list", "OPTIONS"). A
# command's heading may also be written with "devpath " before it.
manual_section() {
  local title=$1
  manual_text | awk -v title="$title" '
    /^@@SECTION / {
      heading = substr($0, 11)
      in_section = (heading == title || heading == "devpath " title)
      next
    }
    in_section { print }
  '
}

# Whether TEXT (standard input) names OPTION as a whole word.
names_option() {
  local option=$1
  grep -Eq -- "(^|[^A-Za-z0-9_-])${option}([^A-Za-z0-9_-]|\$)"
}

# The completion's answer, one word a line, for a command line whose last word is the
# one being completed ("" for a new word).
complete_line() {
  bash --norc --noprofile -c '
    completion=$1; shift
    source "$completion" || exit 3
    registration=$(complete -p devpath 2> /dev/null) || { echo "no completion registered for devpath" >&2; exit 3; }
    function=$(sed -n "s/.* -F \([^ ]*\) .*/\1/p" <<< "$registration")
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" devpath "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    for word in "${COMPREPLY[@]}"; do printf "%s\n" "$word"; done
  ' _ "$completion" "$@"
}

# Checks one command's options against the manual section TITLE and the completion of
# the command line WORDS...; HELP is the command's help text.
check_command() {
  local title=$1 help=$2
  shift 2
  local section options option offered
  section=$(manual_section "$title")
  check
  [ -n "$section" ] || fail "the manual has no section '.SS \"$title\"' ($manual)"
  check
  tr -s ' \n' '  ' <<< "$synopsis" | grep -Fq -- "devpath $title" || fail "the manual's SYNOPSIS does not show 'devpath $title'"
  options=$(help_options <<< "$help")
  for option in $options; do
    check
    names_option "$option" <<< "$section" || fail "the manual's section '$title' does not mention $option"
    check
    complete_line "$@" "$option" | grep -Fxq -- "$option" ||
      fail "the completion of '$*' does not offer $option"
  done
  # An option whose usage lists its values completes exactly those.
  local values answer expected
  while read -r option values; do
    [ -n "$option" ] || continue
    check
    answer=$(complete_line "$@" "$option" "" | sort | tr '\n' ' ')
    expected=$(tr ' ' '\n' <<< "$values" | sort | tr '\n' ' ')
    [ "$answer" = "$expected" ] || fail "the completion of '$* $option' gives '$answer', the help lists '$expected'"
  done < <(help_choices <<< "$help")
  # Nothing offered that the help does not list (--help of `devpath --help` serves
  # every command).
  offered=$(complete_line "$@" -)
  for option in $offered; do
    check
    grep -Fxq -- "$option" <<< "$options"$'\n'"$global_options" ||
      fail "the completion of '$*' offers $option, which 'devpath ${*:2} --help' does not list"
  done
}

main_help=$("$devpath" --help) || fail "devpath --help failed"
commands=$(help_commands <<< "$main_help")
[ -n "$commands" ] || fail "no commands found in devpath --help"

# The top level: options in OPTIONS, commands offered.
options_section=$(manual_section OPTIONS)
# The synopsis as one line of words, with the roff requests taken out.
synopsis=$(manual_section SYNOPSIS | sed -e 's/^\.[A-Za-z]* *//' -e 's/"//g' | tr '\n' ' ')
global_options=$(help_options <<< "$main_help" | grep -Fx -e --help -e -h)
for option in $(help_options <<< "$main_help"); do
  check
  names_option "$option" <<< "$options_section" || fail "the manual's OPTIONS section does not mention $option"
  check
  complete_line devpath "$option" | grep -Fxq -- "$option" || fail "the completion of 'devpath' does not offer $option"
done
offered_commands=$(complete_line devpath "")
for command in $commands; do
  check
  grep -Fxq -- "$command" <<< "$offered_commands" || fail "the completion does not offer the command $command"
done

for command in $commands; do
  help=$("$devpath" "$command" --help) || {
    fail "devpath $command --help failed"
    continue
  }
  subcommands=$(help_subcommands "$command" <<< "$help")
  if [ -z "$subcommands" ]; then
    check_command "$command" "$help" devpath "$command"
    continue
  fi
  check
  [ -n "$(manual_section "$command")" ] || fail "the manual has no section '.SS \"$command\"'"
  offered=$(complete_line devpath "$command" "")
  for subcommand in $subcommands; do
    check
    grep -Fxq -- "$subcommand" <<< "$offered" ||
      fail "the completion of 'devpath $command' does not offer $subcommand"
    sub_help=$("$devpath" "$command" "$subcommand" --help) || {
      fail "devpath $command $subcommand --help failed"
      continue
    }
    check_command "$command $subcommand" "$sub_help" devpath "$command" "$subcommand"
  done
done

# Values: options that take a file or a directory complete their names; an option
# that takes a text completes nothing.
rm -rf "$work"
mkdir -p "$work/efivars-dir" && : > "$work/option-file.bin"
cd "$work" || exit 1
value_rows=(
  "option-file.bin|devpath decode --input opt"
  "option-file.bin|devpath encode --output opt"
  "efivars-dir|devpath boot list --efivars ef"
  "option-file.bin|devpath boot show opt"
  "|devpath boot make --description opt"
)
for row in "${value_rows[@]}"; do
  expected=${row%%|*}
  read -r -a line <<< "${row#*|}"
  check
  answer=$(complete_line "${line[@]}")
  [ "$answer" = "$expected" ] || fail "completing '${line[*]}' gives '${answer//$'\n'/ }', expected '$expected'"
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
