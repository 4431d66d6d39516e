// A test program for the judge's own check (judge_check.py), not an entry of its own: its tests
// pass but leave a helper running that holds the program's output pipe, as a test program's helper
// may; its disabled test hangs, as a test program that never ends.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text_helpers.h"
#include "tests/support/process_runner.h"
#include "tests/support/wine_start_retry.h"

namespace {
// Starts program as a helper that sleeps far longer than the check waits for it, holding this
// program's standard handles.
void StartSleepingHelper(const std::string& program) {
  std::string command = "\"" + program + "\" --spawned-script sleep:600000";
  std::vector<char> writable(command.begin(), command.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  auto start = [&] {
    return CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started) != FALSE;
  };
  auto say = [](DWORD code, int nextTry) {
    std::fprintf(stderr, "CreateProcessA failed: %s; Wine refused the start, starting it again "
                 "(try %d of %d)\n", ErrorCodeText(code).c_str(), nextTry, kWineStartTries);
  };
  ASSERT_TRUE(StartAgainWhenWineRefuses(start, say))
      << "CreateProcessA failed for " << command << ": " << ErrorCodeText(GetLastError());
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}
}  // namespace

TEST(Leftover, AHelperHoldsTheOutputPipe) { StartSleepingHelper(BinDir() + "\\fake_child.exe"); }

// A helper by the name of Wine's desktop process, which is left running for the entries beside:
// the fake child copied into the working folder, started by its whole path.
TEST(Leftover, AHelperNamedAsTheDesktopRuns) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  ASSERT_TRUE(length > 0 && length < MAX_PATH) << GetLastError();
  const std::string copy = AnsiPath(folder) + "\\explorer.exe";
  ASSERT_TRUE(CopyFileA((BinDir() + "\\fake_child.exe").c_str(), copy.c_str(), FALSE))
      << GetLastError();
  StartSleepingHelper(copy);
}

TEST(Leftover, DISABLED_Hangs) { Sleep(INFINITE); }
