# Facts of a running process, for the scripts that wait for one or tell one from another (sourced,
# not run).

# The start time of process $1 (clock ticks since boot); empty once it has ended. With the process
# id it names one process, where the id alone may have been given to another since.
alive_since() {
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  read -ra fields <<<"${stat##*) }"  # from the state on, after the program's name
  [ "${fields[0]}" = Z ] || echo "${fields[19]}"
}

# A name of process $1 that no later process with its id gets: "<pid>.<start time>".
process_name_of() { echo "$1.$(alive_since "$1")"; }

# Whether the process named $1 (as process_name_of names it) still runs.
still_runs() { [ "$1" = "$(process_name_of "${1%%.*}")" ]; }

# Prints process $1's command line, its arguments joined by blanks, cut to 80 bytes less a letter
# (UTF-8) the cut would split; other bytes are shown as they are. A process that has ended
# meanwhile prints nothing: not an error.
command_line_of() {
  local split='([\xc0-\xf7]|[\xe0-\xf7][\x80-\xbf]|[\xf0-\xf7][\x80-\xbf]{2})$'
  { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null |
    head -c 80 | LC_ALL=C sed -E -e "s/$split//" -e 's/ +$//' || true
}

# The processes descended from process $1 (its children, theirs and so on), one id a line; the
# process that lists them (a command substitution's) left out.
descendants_of() {
  local file line pid parent child
  local -A children=()
  for file in /proc/[0-9]*/stat; do
    { read -r line <"$file"; } 2>/dev/null || continue
    pid=${line%% *}
    line=${line##*) }  # from the state on, after the program's name
    line=${line#* }
    parent=${line%% *}
    [ "$pid" = "$BASHPID" ] || children[$parent]+=" $pid"
  done
  local queue=("$1") next
  while [ ${#queue[@]} -gt 0 ]; do
    next=()
    for pid in "${queue[@]}"; do
      for child in ${children[$pid]:-}; do
        echo "$child"
        next+=("$child")
      done
    done
    queue=("${next[@]}")
  done
}
