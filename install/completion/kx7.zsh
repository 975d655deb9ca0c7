
# The completion the KX7 programs share in zsh, over the table above: the
# same choices as in bash.
local -a _kx7_lines
_kx7_lines=("${(@f)_kx7_table}")

# reply: the table's fields of one kind, one entry per line.
_kx7_z_rows() {
  local line
  reply=()
  for line in "${_kx7_lines[@]}"; do
    [[ $line == $1$'\t'* ]] && reply+=("${line#*$'\t'}")
  done
}

# REPLY: the value name the option takes, or nothing.
_kx7_z_value_of() {
  local row
  REPLY=
  _kx7_z_rows option
  for row in "${reply[@]}"; do
    [[ $row == $1$'\t'* ]] && { REPLY=${row#*$'\t'}; return; }
  done
}

_kx7_z_options() {
  local row
  local -a names
  _kx7_z_rows option
  for row in "${reply[@]}"; do names+=("${row%%$'\t'*}"); done
  compadd -a names
}

# A value of owner (an option or a command) named $2.
_kx7_z_value() {
  local owner=$1 value=$2 row key
  case $value in
    *DIR*) _files -/; return ;;
    *FILE*|*PATH*) _files; return ;;
  esac
  local -a mine keys vals
  _kx7_z_rows pair
  for row in "${reply[@]}"; do [[ $row == $owner$'\t'* ]] && mine+=("${row#*$'\t'}"); done
  if (( ${#mine} )); then
    if [[ $PREFIX == *=* ]]; then
      key=${PREFIX%%=*}
      compset -P '*='
      for row in "${mine[@]}"; do [[ $row == $key$'\t'* ]] && vals+=("${row#*$'\t'}"); done
      compadd -a vals
    else
      for row in "${mine[@]}"; do keys+=("${row%%$'\t'*}"); done
      keys=("${(u)keys[@]}")
      compadd -S '=' -q -a keys
    fi
    return
  fi
  _kx7_z_rows word
  for row in "${reply[@]}"; do [[ $row == $owner$'\t'* ]] && vals+=("${row#*$'\t'}"); done
  compadd -a vals
}

local cur=${words[CURRENT]} prev=${words[CURRENT-1]} w row
local -i i
_kx7_z_value_of "$prev"
if (( CURRENT > 2 )) && [[ -n $REPLY ]]; then
  _kx7_z_value "$prev" "$REPLY"
elif [[ $cur == -* ]]; then
  _kx7_z_options
else
  # The positional arguments so far, past the options and their values.
  local -a positional commands command_names given arguments
  for (( i = 2; i < CURRENT; i++ )); do
    w=${words[i]}
    if [[ $w == -* ]]; then
      _kx7_z_value_of "$w"
      [[ -n $REPLY ]] && (( i++ ))
    else
      positional+=("$w")
    fi
  done
  _kx7_z_rows command
  commands=("${reply[@]}")
  for row in "${commands[@]}"; do command_names+=("${row%%$'\t'*}"); done
  if (( ${#positional} )); then
    for row in "${commands[@]}"; do
      [[ $row == ${positional[1]}$'\t'* ]] && given=("${(@ps:\t:)${row#*$'\t'}}")
    done
  fi
  _kx7_z_rows argument
  arguments=("${reply[@]}")
  if (( ${#given} )); then
    (( ${#positional} <= ${#given} )) && _kx7_z_value "${positional[1]}" "${given[${#positional}]}"
  elif (( ${#commands} && ${#positional} == 0 )); then
    compadd -a command_names
    [[ -z $cur ]] && _kx7_z_options
  elif (( ${#positional} < ${#arguments} )); then
    _kx7_z_value "" "${arguments[${#positional} + 1]}"
  elif (( ${#arguments} == 0 )); then
    _kx7_z_options
  fi
fi
