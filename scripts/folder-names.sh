# The folder names that the tools under the suite cannot work with (sourced, not run). The scripts
# and the build pass every path as one quoted word, so a checkout's folder name is data to them,
# whatever blanks, quotes, $ or backquotes it holds. What is refused here is only what CMake 3.25,
# ninja 1.11 or Wine 8 themselves cannot take, as tried: said before anything is installed or
# built, rather than as a broken build, or as programs that Wine starts in the Windows folder.
corvana_root=${corvana_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

# Why path $1 cannot hold the checkout or its build, naming the tool; nothing when it can. Wine
# reads file names in the character set of the locale (LC_ALL, LC_CTYPE, LANG) it runs in.
folder_name_problem() {
  local path=$1 charmap bytes name opens closes
  charmap=$(locale charmap 2>/dev/null || true)
  bytes=$(printf %s "$path" | LC_ALL=C tr -cd '\200-\377')
  local LC_ALL=C  # byte by byte from here on
  case "$path" in
    *'"'*) echo "CMake refuses a source or build folder whose path holds '\"'"; return ;;
    *'\'*) echo "CMake reads '\\' in a path as an escape and refuses the folder"; return ;;
    *';'*) echo "CMake reads ';' as the separator of a list and cuts the path there"; return ;;
    *[$'\n\r']*) echo "ninja's build files cannot hold a line break in a path"; return ;;
    *'#'* | *'<'* | *'>'*)
      echo "CMake refuses '#', '<' and '>' in the path of a custom command's output"; return ;;
    *'|'*) echo "ninja reads '|' in a path of its build file as its list of inputs"; return ;;
    *'${'* | *'$ENV{'* | *'$CACHE{'*)
      echo "CMake reads '\${', '\$ENV{' and '\$CACHE{' as a variable in its compiler checks, whose" \
        "files then go to another folder"; return ;;
  esac
  opens=${path//[!\[]/}
  closes=${path//[!\]]/}
  if [ "${#opens}" != "${#closes}" ]; then
    echo "CMake reads '[' and ']' as brackets in its lists and cannot split a list of paths that" \
      "hold more of one than of the other"; return
  fi
  if [[ $path =~ \$\([A-Za-z_]*\) ]]; then
    echo "CMake writes '${BASH_REMATCH[0]}' into ninja's rule for re-running itself as a make" \
      "variable, which ninja cannot read"; return
  fi
  case "$path" in
    *[?*]* | *[$'\001'-$'\037']*)
      echo "Wine cannot open a working folder whose path holds '?', '*' or a control character," \
        "and starts the programs in the Windows folder instead"; return ;;
  esac
  local names
  IFS=/ read -ra names <<<"$path"
  for name in "${names[@]}"; do
    [ "$name" != . ] && [ "$name" != .. ] && [[ $name == *[.\ ] ]] || continue
    echo "Windows drops the dot or blank at the end of a folder's name ('$name'), so Wine cannot" \
      "open that folder and starts the programs in the Windows folder instead"; return
  done
  [ -n "$bytes" ] || return 0
  if [ "$charmap" = UTF-8 ]; then
    printf %s "$path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
      echo "Wine reads file names as UTF-8 in this locale ($charmap) and cannot use a path that is" \
        "not: it starts the programs in the Windows folder, or crashes"
  elif [ -n "$(printf %s "$bytes" | tr -d '\240-\377')" ]; then
    echo "Wine reads file names in this locale's character set ($charmap), where bytes 0x80-0x9f" \
      "are control characters, and cannot open such a folder (a UTF-8 locale, LANG=C.UTF-8, takes" \
      "any letter)"
  fi
}

# Ends the calling script $1 (its name, for the message) with status 2 and one line on standard
# error when the checkout's folder, or the build root that CORVANA_BUILD names, cannot be used:
# as the scripts name it (CMake's view) or as it really is (Wine's, through the working folder).
refuse_unusable_folders() {
  local what path problem shown
  for what in checkout checkout-real build build-real; do
    case "$what" in
      checkout) path=$corvana_root ;;
      checkout-real) path=$(cd "$corvana_root" && pwd -P) ;;
      build) path=${CORVANA_BUILD:-} ;;
      build-real) path=$(cd "${CORVANA_BUILD:-/}" 2>/dev/null && pwd -P || true) ;;
    esac
    [ -n "$path" ] || continue
    problem=$(folder_name_problem "$path")
    [ -n "$problem" ] || continue
    # A path with a control character or a byte that is no letter is shown quoted, on one line.
    shown=$path
    if [ "$(printf %s "$shown" | LC_ALL=C tr -d '\001-\037')" != "$shown" ] ||
      ! printf %s "$shown" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
      shown=$(printf %q "$shown")
    fi
    case "$what" in
      checkout*) what="the checkout's folder $shown" ;;
      *) what="the build root $shown (CORVANA_BUILD)" ;;
    esac
    echo "$1: cannot build or run in $what: $problem; move it to a folder without that" >&2
    exit 2
  done
}
