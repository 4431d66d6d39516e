# A running process's command line for the messages of a command that waits for it (sourced, not
# run).

# Prints process $1's command line, its arguments joined by blanks, cut to 80 bytes less a letter
# (UTF-8) the cut would split; other bytes are shown as they are. A process that has ended
# meanwhile prints nothing: not an error.
command_line_of() {
  local split='([\xc0-\xf7]|[\xe0-\xf7][\x80-\xbf]|[\xf0-\xf7][\x80-\xbf]{2})$'
  { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null |
    head -c 80 | LC_ALL=C sed -E -e "s/$split//" -e 's/ +$//' || true
}
