#pragma once
// Moving a complete file over a name that other processes may be replacing at the same moment.
// Windows and Wine refuse a move onto a name while another process's move onto it holds that file
// open ("Access denied" or "Sharing violation"); such a refusal passes within milliseconds. One
// that comes from what the name is, a folder or a read-only file, never passes.
#include <windows.h>

#include <functional>
#include <string>

// How long, from the first try, a refused move is tried again at most.
constexpr DWORD kReplaceBoundMs = 5000;
// Each pause before another try is drawn from this range, so that two processes whose moves met
// once do not try again in step.
constexpr DWORD kReplacePauseMinMs = 10;
constexpr DWORD kReplacePauseMaxMs = 50;

// The platform calls a replace makes, so that a test can play a name that other processes hold.
struct ReplaceCalls {
  // The move that replaces a file there (a link itself, never what it points to): ERROR_SUCCESS or
  // the system's code.
  std::function<DWORD(const std::string& from, const std::string& to)> move;
  // GetFileAttributesA: INVALID_FILE_ATTRIBUTES when the name cannot be looked up.
  std::function<DWORD(const std::string& name)> attributes;
  std::function<ULONGLONG()> ticks;  // a millisecond clock
  std::function<void(DWORD ms)> pause;
};
extern const ReplaceCalls kReplaceCalls;

// Moves from over to. A read-only file there is refused at once, without a move (Windows refuses
// to replace it; Wine would). A refusal for access or sharing is tried again, while the name is
// neither a folder nor a read-only file (or cannot be looked up, as in the middle of another
// process's replace), after a pause drawn with seed (a process id: different for every process at
// work at the same time), until the move passes or kReplaceBoundMs have gone by since the first
// try; any other refusal ends the tries at once. Returns ERROR_SUCCESS, or the code of the
// refusal that ended the tries.
DWORD ReplaceWithFile(const std::string& from, const std::string& to, unsigned long seed,
                      const ReplaceCalls& calls = kReplaceCalls);
