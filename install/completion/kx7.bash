# The completion the KX7 programs share in bash. Each program's file adds
# its own table (what the program prints for --completion-table) and binds
# the program's name to _kx7_complete with it.

# Sets _kx7_found to the table's rows of one kind, without the kind:
# "option" gives NAME<TAB>VALUE entries, and so on.
_kx7_rows() {
    local table=$1 kind=$2 line
    _kx7_found=()
    while IFS= read -r line; do
        [[ $line == "$kind"$'\t'* ]] && _kx7_found+=("${line#*$'\t'}")
    done <<< "$table"
}

# The value name that option takes, or nothing.
_kx7_value_of() {
    local row
    _kx7_rows "$1" option
    for row in "${_kx7_found[@]}"; do
        [[ $row == "$2"$'\t'* ]] && { printf '%s' "${row#*$'\t'}"; return; }
    done
}

# Adds to _kx7_candidates each word, shell-quoted, that starts with what is typed.
_kx7_offer() {
    local word quoted
    for word in "$@"; do
        [[ -n $word ]] || continue
        printf -v quoted '%q' "$word"
        [[ $quoted == "$_kx7_cur"* ]] && _kx7_candidates+=("$quoted")
    done
}

# A value of owner (an option or a command) named value.
_kx7_complete_value() {
    local table=$1 owner=$2 value=$3 row key
    case $value in
        *DIR*) mapfile -t _kx7_files < <(compgen -d -- "$_kx7_cur"); _kx7_filenames=1; return ;;
        *FILE*|*PATH*) mapfile -t _kx7_files < <(compgen -f -- "$_kx7_cur"); _kx7_filenames=1; return ;;
    esac
    # KEY=VALUE pairs: the rows' KEY<TAB>VALUE (or KEY alone) of this owner.
    _kx7_rows "$table" pair
    local -a pairs=()
    for row in "${_kx7_found[@]}"; do
        [[ $row == "$owner"$'\t'* ]] && pairs+=("${row#*$'\t'}")
    done
    if ((${#pairs[@]})); then
        if [[ $_kx7_cur != *=* ]]; then
            local -a keys=()
            for row in "${pairs[@]}"; do
                key=${row%%$'\t'*}
                [[ " ${keys[*]} " == *" $key= "* ]] || keys+=("$key=")
            done
            _kx7_offer "${keys[@]}"
            _kx7_nospace=1
            return
        fi
        local typed_key=${_kx7_cur%%=*} quoted
        for row in "${pairs[@]}"; do
            [[ $row == "$typed_key"$'\t'* ]] || continue
            printf -v quoted '%q' "${row#*$'\t'}"
            [[ "$typed_key=$quoted" == "$_kx7_cur"* ]] && _kx7_candidates+=("$typed_key=$quoted")
        done
        return
    fi
    _kx7_rows "$table" word
    local -a words=()
    for row in "${_kx7_found[@]}"; do
        [[ $row == "$owner"$'\t'* ]] && words+=("${row#*$'\t'}")
    done
    _kx7_offer "${words[@]}"
}

_kx7_complete_options() {
    local row
    _kx7_rows "$1" option
    local -a names=()
    for row in "${_kx7_found[@]}"; do names+=("${row%%$'\t'*}"); done
    _kx7_offer "${names[@]}"
}

# The completion itself: $1 is the program's table. The functions above
# work on its locals.
_kx7_complete() {
    local table=$1 cword=$COMP_CWORD i w
    local _kx7_cur _kx7_filenames=0 _kx7_nospace=0
    local -a _kx7_found=() _kx7_candidates=() _kx7_files=()
    # bash splits KEY=VALUE at the "=" (and a:b at the ":"): the words are
    # joined again, and what bash will replace is kept apart.
    local -a words=()
    local joined=0
    for ((i = 0; i <= cword; i++)); do
        w=${COMP_WORDS[i]}
        if ((i > 0)) && [[ $w == [=:] || ${COMP_WORDS[i-1]} == [=:] ]] && ((${#words[@]} > 1)); then
            words[-1]+=$w
            ((i == cword)) && joined=1
        else
            words+=("$w")
        fi
    done
    _kx7_cur=${words[-1]}
    local keep=""
    if ((joined)); then
        if [[ ${COMP_WORDS[cword]} == [=:] ]]; then keep=$_kx7_cur; else keep=${_kx7_cur%"${COMP_WORDS[cword]}"}; fi
    fi
    local n=$((${#words[@]} - 1)) prev=${words[-2]:-}
    local value
    value=$(_kx7_value_of "$table" "$prev")
    if ((n > 1)) && [[ -n $value ]]; then
        _kx7_complete_value "$table" "$prev" "$value"
    elif [[ $_kx7_cur == -* ]]; then
        _kx7_complete_options "$table"
    else
        # The positional arguments so far, past the options and their values.
        local -a positional=()
        for ((i = 1; i < n; i++)); do
            w=${words[i]}
            if [[ $w == -* ]]; then
                [[ -n $(_kx7_value_of "$table" "$w") ]] && ((i++))
            else
                positional+=("$w")
            fi
        done
        _kx7_rows "$table" command
        local -a commands=("${_kx7_found[@]}") command_names=()
        local row
        for row in "${commands[@]}"; do command_names+=("${row%%$'\t'*}"); done
        local -a given=()
        if ((${#positional[@]})); then
            for row in "${commands[@]}"; do
                [[ $row == "${positional[0]}"$'\t'* ]] && IFS=$'\t' read -ra given <<< "${row#*$'\t'}"
            done
        fi
        if ((${#given[@]})); then
            local at=$((${#positional[@]} - 1))
            ((at < ${#given[@]})) && _kx7_complete_value "$table" "${positional[0]}" "${given[at]}"
        elif ((${#commands[@]})) && ((${#positional[@]} == 0)); then
            _kx7_offer "${command_names[@]}"
            [[ -z $_kx7_cur ]] && _kx7_complete_options "$table"
        else
            _kx7_rows "$table" argument
            local -a arguments=("${_kx7_found[@]}")
            if ((${#positional[@]} < ${#arguments[@]})); then
                _kx7_complete_value "$table" "" "${arguments[${#positional[@]}]}"
            elif ((${#arguments[@]} == 0)); then
                _kx7_complete_options "$table"
            fi
        fi
    fi
    COMPREPLY=()
    if ((_kx7_filenames)); then
        compopt -o filenames 2>/dev/null
        COMPREPLY=("${_kx7_files[@]}")
        return
    fi
    ((_kx7_nospace)) && compopt -o nospace 2>/dev/null
    for w in "${_kx7_candidates[@]}"; do COMPREPLY+=("${w#"$keep"}"); done
}
