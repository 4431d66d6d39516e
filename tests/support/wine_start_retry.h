#pragma once
// Wine refuses a process start with "Internal error" (1359) when the new process ends in Wine's
// own start-up, before the program runs, so starting it again repeats nothing of the program's.
// The known cause, a 64-bit loader's heap placed where Wine maps the shared user data, is kept
// away by scripts/wine-run where the host lets it fix the address layout; this covers the rest.
// The one rule for every start in the tests that may meet it.
#include <windows.h>

constexpr int kWineStartTries = 5;
constexpr DWORD kWineStartRetryPauseMs = 100;

// Calls start() until it succeeds, fails for another reason, or has been refused kWineStartTries
// times; before each new try calls say(code, nextTry). The last error stays as start() left it.
template <typename Start, typename Say>
bool StartAgainWhenWineRefuses(Start start, Say say) {
  for (int tries = 1;; ++tries) {
    if (start()) return true;
    const DWORD code = GetLastError();
    if (code != ERROR_INTERNAL_ERROR || tries == kWineStartTries) {
      SetLastError(code);
      return false;
    }
    say(code, tries + 1);
    Sleep(kWineStartRetryPauseMs);
  }
}
