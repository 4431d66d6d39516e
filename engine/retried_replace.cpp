#include "engine/retried_replace.h"

#include <random>

namespace {
DWORD RealMove(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

DWORD RealAttributes(const std::string& name) { return GetFileAttributesA(name.c_str()); }

bool IsReadOnly(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Whether a move refused with code may pass when tried again, given the attributes of the name in
// the way: another process's move holds the name for milliseconds, a folder or a read-only file
// stays in the way.
bool RefusalMayPass(DWORD code, DWORD targetAttributes) {
  if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) return false;
  if (targetAttributes == INVALID_FILE_ATTRIBUTES) return true;
  return (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}
}  // namespace

const ReplaceCalls kReplaceCalls = {RealMove, RealAttributes, GetTickCount64,
                                    [](DWORD ms) { Sleep(ms); }};

DWORD ReplaceWithFile(const std::string& from, const std::string& to, unsigned long seed,
                      const ReplaceCalls& calls) {
  std::minstd_rand draws(static_cast<std::minstd_rand::result_type>(seed));
  std::uniform_int_distribution<DWORD> pauseMs(kReplacePauseMinMs, kReplacePauseMaxMs);
  const ULONGLONG firstTry = calls.ticks();
  for (;;) {
    // Looked at before every try: the name may have become a read-only file since the last one.
    if (IsReadOnly(calls.attributes(to))) return ERROR_ACCESS_DENIED;
    const DWORD code = calls.move(from, to);
    if (code == ERROR_SUCCESS) return code;
    // What the name is now tells a passing refusal from one for good, which ends the run at once.
    if (!RefusalMayPass(code, calls.attributes(to))) return code;
    if (calls.ticks() - firstTry >= kReplaceBoundMs) return code;
    calls.pause(pauseMs(draws));
  }
}
