# Ctrl-C and SIGTERM for the scripts that run Windows programs under Wine (sourced, not run;
# scripts/display.sh sources it). A terminal's Ctrl-C reaches every process of the script's group,
# and Wine's programs and Xvfb handle it themselves: a program may go on to its end. bash runs a
# trap only once the foreground command it waits for has ended, but `wait` on a command in the
# background returns at once. So what takes long (a Windows program, a build, the claim of the
# prefix, which may wait for another command) runs through `interruptible`, and on INT or TERM
# the script ends what it started, the Wine server where no other command uses it, and then
# itself with 130 or 143; its EXIT trap stops its display.
corvana_root=${corvana_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

. "$corvana_root/scripts/processes.sh"

# Wine starts a Windows program's children apart from it (they are not its Unix children), but
# with its environment: each script names itself in CORVANA_RUNS (by its process id and start
# time, after the names of the scripts that started it), which every process it starts inherits,
# Windows or not.
corvana_run_id=$(process_name_of $$)
export CORVANA_RUNS="${CORVANA_RUNS:-} $corvana_run_id"

# Runs "$@" (a command or a function) in the background, with the caller's standard input, and
# waits for it; returns its status. On INT or TERM meanwhile the script ends it and itself.
interruptible() {
  end_on_signals
  "$@" <&0 &
  wait "$!"
}

end_on_signals() {
  trap 'end_interrupted 130' INT
  trap 'end_interrupted 143' TERM
}

# Ends every process this script started that still runs (its Windows programs' children too),
# then, where no other command uses the Wine prefix, its server, which ends whatever Windows
# process is left (a program Wine started for them), and exits with status $1.
end_interrupted() {
  trap '' INT TERM  # a second Ctrl-C does not cut this short
  end_started_processes
  "$corvana_root/scripts/wine-run" --release $$ || true
  exit "$1"
}

# The processes this script started that still run, "<pid> descendant" for those descended from
# it and "<pid> named" for those that have its name in CORVANA_RUNS (the process that lists them
# is among them, and gone once it has).
started_processes() {
  descendants_of $$ | sed 's/$/ descendant/'
  grep -lzxE "CORVANA_RUNS=(.* )?${corvana_run_id//./\\.}( .*)?" /proc/[0-9]*/environ 2>/dev/null |
    cut -d/ -f3 | sed 's/$/ named/'
}

# Every process this script started, except our Xvfb (stopped once the server that uses it has
# gone) and, where they are not its own descendants, Wine's server and its programs (its desktop
# and services, which other commands' programs may use: they end with the server where none does),
# is stopped, all of them until no new one shows (so that none starts another that would escape),
# then sent SIGTERM (a build removes the files its compilers were writing) and, where it does not
# end within a few seconds, killed. This waits until they have ended.
end_started_processes() {
  local pid tries
  local -A seen=([$$]=1) stopped=()
  stop_new_started
  [ ${#stopped[@]} -gt 0 ] || return 0
  kill -TERM "${!stopped[@]}" 2>/dev/null || true
  kill -CONT "${!stopped[@]}" 2>/dev/null || true
  tries=0
  while still_running && [ $((tries += 1)) -le 30 ]; do sleep 0.1; done
  stop_new_started  # started meanwhile
  for pid in "${!stopped[@]}"; do
    [ "$(alive_since "$pid")" != "${stopped[$pid]}" ] || kill -KILL "$pid" 2>/dev/null || true
  done
  tries=0
  while still_running && [ $((tries += 1)) -le 100 ]; do sleep 0.05; done
}

# Stops the processes this script started that are not in end_started_processes' seen, and keeps
# their start times in its stopped.
stop_new_started() {
  local round pid start found
  for round in 1 2 3 4 5 6 7 8; do
    found=()
    while read -r pid how; do
      [ -z "${seen[$pid]:-}" ] || continue
      seen[$pid]=1
      [ "$pid" != "${corvana_xvfb_pid:-}" ] || continue
      if [ "$how" = named ]; then
        case "$(command_line_of "$pid")" in
          [Cc]:\\[Ww]indows\\* | wineserver* | */wineserver*) continue ;;
        esac
      fi
      start=$(alive_since "$pid")
      [ -n "$start" ] || continue
      found+=("$pid")
      stopped[$pid]=$start
    done < <(started_processes)
    [ ${#found[@]} -gt 0 ] || break
    kill -STOP "${found[@]}" 2>/dev/null || true
  done
}

# Whether a process of end_started_processes' stopped runs still.
still_running() {
  local pid
  for pid in "${!stopped[@]}"; do
    [ "$(alive_since "$pid")" != "${stopped[$pid]}" ] || return 0
  done
  return 1
}
