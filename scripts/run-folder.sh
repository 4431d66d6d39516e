# A fresh run folder for each run, filled as a user's PC holds it (sourced, not run): the five
# programs side by side, with the graphics test's media beside the graphics test.

# Fills folder $2 from the build's bin/ folder $1.
fill_run_folder() {
  local bin=$1 folder=$2 program
  for program in CorvanaRunEngine CVNCPUBench CVNRAMBench CVNGPUStats ZORTA; do
    cp "$bin/$program.exe" "$folder/"
  done
  # The media: whatever bin/ holds besides programs and libraries, subfolders included, so that
  # files the scene brings later travel without a change here.
  (cd "$bin" && find . -type f ! -iname '*.exe' ! -iname '*.dll' -exec cp --parents {} "$folder/" \;)
}

# Makes a new, empty run folder in folder $1 and prints its path: <date-time> (UTC, to the second),
# or where a run of the same second has that one, <date-time>_02, _03 and so on. mkdir alone makes
# it and fails where the folder is there, so runs at once never share one, and a run that fails
# never shows an earlier run's result as its own. The names sort in the order they were taken, in
# every locale ('_' after the '/' that ls -d run/*/ puts behind each), the newest last.
new_run_folder() {
  local parent=$1 stamp suffix folder error
  mkdir -p "$parent"
  stamp=$(date -u +%Y%m%d-%H%M%S)
  for suffix in '' $(seq -f _%02g 2 99); do
    folder=$parent/$stamp$suffix
    if error=$(mkdir "$folder" 2>&1); then
      echo "$folder"
      return 0
    fi
    [ -e "$folder" ] || { echo "$error" >&2; return 1; }
  done
  echo "run folder: all 99 run folders of $stamp in $parent are taken" >&2
  return 1
}
