# bash completion for mok: the long options, and after / or - the option letters with their
# fields described, then each field's values as it is typed.  Installed as
# share/bash-completion/completions/mok, where bash-completion loads it on the first Tab after mok;
# it may also be sourced by hand.

# Each option: its letter, its fields after the letter (x a colour digit, f a fill style, n a line
# style, c a column digit, d a count digit, $ where a label may begin) and what it paints.
_mok_options=(
  'S|xxx|the background colour, xxx: red, green, blue 0-f'
  'F|fxxx|the whole screen in fill style f, colour xxx'
  'X|nxxx|horizontal rules in line style n, colour xxx'
  'G|dd|the rows the rules are laid out for, 1-99 (default 25)'
  'Y|nxxx|guides every 4 columns in line style n, colour xxx'
  '8||guides every 8 columns'
  'L|ccnxxx$|a marker line at column cc (hex tens, units), label left'
  'R|ccnxxx$|the same with the label right of the line'
  "M|nxxx|the star table's grid in line style n, colour xxx"
  'V|fxxx|stripes on every other row in fill style f, colour xxx'
  'C||clears the picture and hides it'
  'H||the help screen (also /?)'
  '?||the help screen'
)
_mok_long_options=(--show --daily --help --version)
_mok_line_styles=('0 solid' '1 dotted' '2 centre' '3 dashed' '4 one pixel in four')
_mok_fill_styles=('0 empty' '1 solid' '2 lines' '3 light slashes' '4 slashes' '5 backslashes'
  '6 light backslashes' '7 hatch' '8 cross-hatch' '9 interleave' 'a wide dots' 'b close dots'
  "c mok's own pattern")

# The fields of an option letter (either case), or status 1 for a letter mok does not take.
_mok_fields() {
  local entry letter=${1^^}
  for entry in "${_mok_options[@]}"; do
    if [[ ${entry%%|*} == "$letter" ]]; then
      entry=${entry#*|}
      _mok_field_list=${entry%%|*}
      return 0
    fi
  done
  return 1
}

# Whether character $1 fits field kind $2.
_mok_fits() {
  case $2 in
    x | c) [[ $1 == [0-9a-fA-F] ]] ;;
    f) [[ $1 == [0-9a-cA-C] ]] ;;
    n) [[ $1 == [0-4] ]] ;;
    d) [[ $1 == [0-9] ]] ;;
    *) return 1 ;;
  esac
}

# Sets COMPREPLY to the words, or, where bash only lists the choices (the second Tab, and the
# first under show-all-if-ambiguous or show-all-if-unmodified) and there are several, to the
# descriptions, each beginning with its word.  Whatever else bash is asked to do (the first
# Tab, menu-complete, insert-completions) inserts what COMPREPLY holds, so it gets the words.
# It reads the caller's arrays words and shown.
_mok_reply() {
  if [[ ${COMP_TYPE-} == @(63|33|64) && ${#words[@]} -gt 1 ]]; then
    COMPREPLY=("${shown[@]}")
  else
    COMPREPLY=("${words[@]}")
  fi
}

_mok() {
  local cur=${COMP_WORDS[COMP_CWORD]} word
  local -a words=() shown=()
  COMPREPLY=()
  # The long options take no other argument.
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in --*) return 0 ;; esac
  done

  if [[ $cur == --* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_mok_long_options[*]}" -- "$cur")
    return 0
  fi
  # The list of options: the letters, listed with their fields and what each paints.
  if [[ -z $cur || $cur == / || $cur == - ]]; then
    local prefix=${cur:-/} entry letter fields
    for entry in "${_mok_options[@]}"; do
      letter=${entry%%|*}
      entry=${entry#*|}
      fields=${entry%%|*}
      fields=${fields/\$/\$text}
      fields=${fields//d/n}
      words+=("$prefix$letter")
      printf -v entry '%-16s %s' "$prefix$letter$fields" "${entry#*|}"
      shown+=("$entry")
    done
    if [[ $cur != / ]]; then
      words+=("${_mok_long_options[@]}")
      shown+=("${_mok_long_options[@]}")
    fi
    _mok_reply
    compopt -o nosort 2>/dev/null  # in the order of mok --help
    # A letter goes in without a space: its fields follow it.
    compopt -o nospace 2>/dev/null
    return 0
  fi
  [[ $cur == [/-]?* ]] || return 0
  _mok_fields "${cur:1:1}" || return 0

  # Check what is typed after the letter, field by field, up to a label.
  local fields=$_mok_field_list typed=${cur:2} i
  for ((i = 0; i < ${#typed}; i++)); do
    [[ ${fields:i:1} == '$' ]] && return 0  # inside a label: any text
    _mok_fits "${typed:i:1}" "${fields:i:1}" || return 0
  done
  local next=${fields:${#typed}:1} value
  case $next in
    '') [[ $fields == dd && $typed == 00 ]] || COMPREPLY=("$cur") ;;  # a whole option
    '$')
      words=("$cur" "$cur\$")
      shown=("$cur" "$cur\$  then the label, quoted in the shell: '$cur\$text'")
      ;;
    n | f)
      local -a styles
      [[ $next == n ]] && styles=("${_mok_line_styles[@]}") || styles=("${_mok_fill_styles[@]}")
      for value in "${styles[@]}"; do
        words+=("$cur${value%% *}")
        shown+=("$cur${value/ /  }")
      done
      ;;
    x | c) for value in {0..9} {a..f}; do words+=("$cur$value"); done ;;
    d)
      # /G's count, 1 to 99: after a digit other than 0 the option is whole, or takes another.
      [[ -z $typed || $typed == 0 ]] || words=("$cur" "${cur}0")
      for value in {1..9}; do words+=("$cur$value"); done
      ;;
  esac
  if [[ ${#words[@]} -gt 0 ]]; then
    [[ ${#shown[@]} -gt 0 ]] || shown=("${words[@]}")
    _mok_reply
  fi
  # The fields of one argument take no space between.
  [[ $next == '' ]] || compopt -o nospace 2>/dev/null
  return 0
}
complete -F _mok mok
