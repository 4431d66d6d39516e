// A test program for the judge's own check (judge_check.py), not an entry of its own: its test
// passes but leaves a helper running that holds the program's output pipe, as a test program's
// helper may; its disabled test hangs, as a test program that never ends.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process_runner.h"

TEST(Leftover, AHelperHoldsTheOutputPipe) {
  // The fake child, told to sleep far longer than the check waits for it to be ended.
  std::string command = "\"" + BinDir() + "\\fake_child.exe\" --spawned-script sleep:600000";
  std::vector<char> writable(command.begin(), command.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &started))
      << GetLastError();
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

TEST(Leftover, DISABLED_Hangs) { Sleep(INFINITE); }
