# bash completion for devpath: commands, boot commands, each one's options, and file
# or directory names where an option or argument takes one. Needs nothing but bash
# (no completion helper library). Every option of a command's --help belongs in its
# row below (the test install_docs_in_step checks that).

_devpath() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --name=VALUE arrives as the words --name, = and VALUE.
  if [[ $prev == "=" && COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  fi

  local command="" words=""
  if ((COMP_CWORD >= 2)); then
    command=${COMP_WORDS[1]}
    if [[ $command == boot ]]; then
      ((COMP_CWORD >= 3)) && command="boot ${COMP_WORDS[2]}"
    fi
  fi

  # Per command: its options, the options taking a file, a directory or another
  # value, and what its positional argument is (file or nothing to complete).
  local options="" file_options="" dir_options="" value_options="" positional=""
  case $command in
    "")
      words="encode decode batch boot help"
      options="--help --version"
      ;;
    encode)
      options="--strict --output --help"
      file_options="--output"
      ;;
    decode)
      options="--display-only --no-shortcuts --input --prefix --no-prefix --help"
      file_options="--input"
      ;;
    batch)
      options="--help"
      ;;
    boot)
      words="list show make"
      options="--help"
      ;;
    "boot list")
      options="--efivars --display-only --no-shortcuts --json --help"
      dir_options="--efivars"
      ;;
    "boot show")
      options="--prefix --no-prefix --display-only --no-shortcuts --json --help"
      positional=file
      ;;
    "boot make")
      options="--description --path --optional-data --inactive --output --help"
      file_options="--output"
      value_options="--description --path --optional-data"
      ;;
    *)
      return 0
      ;;
  esac

  local option
  for option in $file_options; do
    if [[ $prev == "$option" ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
    fi
  done
  for option in $dir_options; do
    if [[ $prev == "$option" ]]; then
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
    fi
  done
  for option in $value_options; do
    [[ $prev == "$option" ]] && return 0
  done

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [[ -n $words ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
  elif [[ $positional == file ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  return 0
}

complete -o filenames -F _devpath devpath
