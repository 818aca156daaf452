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
      words="list show make create delete set order next timeout"
      options="--help"
      ;;
    "boot list")
      options="--efivars --kind --display-only --no-shortcuts --json --help"
      dir_options="--efivars"
      value_options="--kind"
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
    "boot create")
      options="--description --path --disk --part --loader --sector-size --optional-data --optional-text
               --optional-file --inactive --hidden --number --kind --order --efivars --dry-run --help"
      file_options="--disk --optional-file"
      dir_options="--efivars"
      value_options="--description --path --part --loader --sector-size --optional-data --optional-text --number
                     --kind --order"
      ;;
    "boot delete")
      options="--kind --efivars --dry-run --help"
      dir_options="--efivars"
      value_options="--kind"
      ;;
    "boot set")
      options="--active --inactive --hidden --visible --description --path --disk --part --loader --sector-size
               --optional-data --optional-text --optional-file --kind --efivars --dry-run --help"
      file_options="--disk --optional-file"
      dir_options="--efivars"
      value_options="--description --path --part --loader --sector-size --optional-data --optional-text --kind"
      ;;
    "boot order")
      options="--force --remove-missing --remove-duplicates --kind --efivars --dry-run --help"
      dir_options="--efivars"
      value_options="--kind"
      ;;
    "boot next")
      options="--clear --force --efivars --dry-run --help"
      dir_options="--efivars"
      ;;
    "boot timeout")
      options="--clear --efivars --dry-run --help"
      dir_options="--efivars"
      ;;
    *)
      return 0
      ;;
  esac

  # Options with a fixed set of values.
  local values=""
  case $prev in
    --kind)
      values="boot driver sysprep"
      [[ $command == "boot list" ]] && values+=" all"
      ;;
    --order) values="first last none" ;;
  esac
  if [[ -n $values && " $options " == *" $prev "* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    return 0
  fi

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
