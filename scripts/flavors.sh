# The suite's two build flavors, for the scripts that build and run it (sourced, not run).
# win32 is the release: the programs a user copies to a Windows PC. win64 is the same sources as
# 64-bit programs, for hosts whose kernel cannot run Wine's 32-bit loader.
# Each flavor builds in a folder of its own under build/ (CORVANA_BUILD chooses another root).
corvana_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$corvana_root/scripts/processes.sh"
. "$corvana_root/scripts/folder-names.sh"

# The build folder of flavor $1.
flavor_dir() { echo "${CORVANA_BUILD:-$corvana_root/build}/$1"; }

# Configures flavor $1 once and builds the targets named after it (all when none is named).
# Builds of one flavor run one at a time: two at once in one folder break each other's ninja log
# and leave every step dirty. A second one waits, and says so, until the first has ended.
build_flavor() {
  local flavor=$1 toolchain
  shift
  case "$flavor" in
    win32) toolchain=mingw-i686.cmake ;;
    win64) toolchain=mingw-x86_64.cmake ;;
    *) echo "unknown flavor '$flavor' (win32 or win64)" >&2; return 2 ;;
  esac
  local dir
  dir=$(flavor_dir "$flavor")
  local targets=() target
  for target in "$@"; do targets+=(--target "$target"); done
  mkdir -p "${dir%/*}"
  # One lock per flavor and build root, in the checkout (which runs need writable anyway) rather
  # than under the root, so that removing build/ during a build leaves it alone: named after the
  # root's real path. It holds the process id of the command that builds, for the message of one
  # that waits.
  local locks=$corvana_root/.build-locks key
  key=$(cd "${dir%/*}" && pwd -P)
  key=$(printf %s "$key" | sha256sum | cut -c1-16)
  mkdir -p "$locks"
  (
    lock=$locks/$flavor-$key.lock
    exec 8<>"$lock"
    if ! flock -n 8; then
      holder=$(head -c 20 "$lock" 2>/dev/null | tr -cd 0-9 || true)
      who=
      [ -z "$holder" ] || who=$(command_line_of "$holder")
      [ -z "$who" ] || who=" (pid $holder: $who)"
      echo "build: waiting: another command builds $flavor in $dir$who; this one goes on once" \
        "that build has ended" >&2
      flock 8
    fi
    echo $$ >"$lock"
    if [ ! -f "$dir/build.ninja" ]; then
      cmake -S "$corvana_root" -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$corvana_root/cmake/$toolchain" >/dev/null || exit
    fi
    cmake --build "$dir" "${targets[@]}" || exit
    : >"$lock" 2>/dev/null || true  # .build-locks/ removed meanwhile: the build still stands
  )
}

# The flavor a real run uses here: the release where the host runs it, otherwise the 64-bit one.
# Says which and why on standard error.
run_flavor() {
  case " $("$corvana_root/scripts/host-flavors") " in
    *" win32 "*)
      echo "Flavor: 32-bit programs (win32), the release build: this host runs them under Wine" >&2
      echo win32 ;;
    *)
      echo "Flavor: 64-bit programs (win64): this host's kernel does not execute 32-bit programs," \
        "so Wine's 32-bit loader cannot start here" >&2
      echo win64 ;;
  esac
}
