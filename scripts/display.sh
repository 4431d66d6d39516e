# An X display for the Windows programs under Wine (sourced, not run): Direct3D, DXGI modes and
# message boxes need one. Xvfb with a 1920x1080 screen that it also keeps as an image file.
corvana_root=${corvana_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
corvana_xvfb_pid=
corvana_xvfb_fbdir=
corvana_xvfb_base=

. "$corvana_root/scripts/processes.sh"
. "$corvana_root/scripts/interrupt.sh"

# Xvfb names its screen file Xvfb_screen0 whatever its display number, and removes it when it
# ends: each Xvfb gets a folder of its own under $1, named by its process id and start time, so
# that a later start can tell, and remove, the folder of one that was killed. Only names of that
# form: whatever else is there is not ours.
remove_stale_screens() {
  local folder name
  for folder in "$1"/[0-9]*.[0-9]*; do
    name=${folder##*/}
    [[ $name =~ ^[0-9]+\.[0-9]+$ ]] && [ -d "$folder" ] || continue
    still_runs "$name" || rm -rf "$folder"
  done
}

# Starts Xvfb on a free display number, keeping its screen as an image file in a folder of its own
# under $1; sets corvana_xvfb_pid, corvana_xvfb_display (e.g. :3) and corvana_xvfb_fbdir.
start_xvfb() {
  local base=$1
  corvana_xvfb_base=$base
  mkdir -p "$base"
  remove_stale_screens "$base"
  local numberFile
  numberFile=$(mktemp)
  # The process that makes the folder becomes Xvfb: its id and start time name the folder.
  (
    me=$BASHPID
    fbdir=$base/$(process_name_of "$me")
    # Why the folder cannot be made is the caller's to read (Xvfb's own output is not).
    mkdir "$fbdir" 2>&4 || exit 1
    exec Xvfb -displayfd 3 -screen 0 1920x1080x24 -fbdir "$fbdir" -nolisten tcp 4>&-
  ) 3>"$numberFile" 4>&2 </dev/null >/dev/null 2>&1 &
  corvana_xvfb_pid=$!
  corvana_xvfb_fbdir=
  local tries=0
  while [ ! -s "$numberFile" ]; do
    if ! kill -0 "$corvana_xvfb_pid" 2>/dev/null || [ $((tries += 1)) -gt 100 ]; then
      echo "could not start Xvfb" >&2
      kill "$corvana_xvfb_pid" 2>/dev/null || true
      rm -rf "$base/$corvana_xvfb_pid".*
      corvana_xvfb_pid=
      rm -f "$numberFile"
      return 1
    fi
    sleep 0.1
  done
  corvana_xvfb_display=":$(tr -d '\n' <"$numberFile")"
  corvana_xvfb_fbdir=$base/$(process_name_of "$corvana_xvfb_pid")
  rm -f "$numberFile"
}

# Starts an Xvfb of our own on a free display number, exports DISPLAY and CORVANA_XVFB_FBDIR, and
# stops it, together with the Wine server that used it, when the calling script ends.
start_own_display() {
  trap stop_own_display EXIT
  end_on_signals
  start_xvfb "${CORVANA_BUILD:-$corvana_root/build}/xvfb" || return 1
  export DISPLAY=$corvana_xvfb_display
  export CORVANA_XVFB_FBDIR=$corvana_xvfb_fbdir
  claim_display
}

# The Wine prefix serves DISPLAY for the whole of this script, so that no other command restarts
# its server for another display between this script's programs (which would end them); waits,
# and says so, while another command uses the prefix on another display.
claim_display() {
  interruptible "$corvana_root/scripts/wine-run" --claim $$
}

stop_own_display() {
  [ -n "$corvana_xvfb_base" ] || return 0
  trap '' INT TERM  # a Ctrl-C now would leave the display half stopped
  # The prefix's server and its desktop hold the display: end them first, unless another
  # command's programs run in them.
  "$corvana_root/scripts/wine-run" --release $$ || true
  if [ -n "$corvana_xvfb_pid" ]; then
    kill "$corvana_xvfb_pid" 2>/dev/null || true
    wait "$corvana_xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$corvana_xvfb_fbdir" ]; then
    rm -rf "$corvana_xvfb_fbdir"
  else
    # Interrupted while Xvfb started: its folder is named by its process id, which may not have
    # been kept yet; it has ended (killed with the script's other processes, or just now).
    remove_stale_screens "$corvana_xvfb_base"
  fi
  corvana_xvfb_pid=
  corvana_xvfb_base=
}

# Keeps the display the caller has; starts our own only when none is set.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then end_on_signals; claim_display; else start_own_display; fi
}
