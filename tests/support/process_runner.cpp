#include "tests/support/process_runner.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "common/platform/scoped_handle.h"
#include "common/text_helpers.h"
#include "tests/support/wine_start_retry.h"

namespace {
// text through the ANSI code page, as the A functions give it: a letter that it lacks becomes '?'.
std::string Narrow(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  std::string narrow(
      length ? WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr)
             : 0,
      '\0');
  if (!narrow.empty()) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, narrow.data(),
                        static_cast<int>(narrow.size()), nullptr, nullptr);
  }
  return narrow;
}

// text as the A functions read it.
std::wstring Widen(const std::string& text) {
  const int length = static_cast<int>(text.size());
  std::wstring wide(length ? MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0) : 0,
                    L'\0');
  if (!wide.empty()) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
  }
  return wide;
}
}  // namespace

std::string AnsiPath(const std::wstring& path) {
  const std::string ansi = Narrow(path);
  if (Widen(ansi) == path) return ansi;
  wchar_t shortPath[MAX_PATH];
  const DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  // A volume that keeps no short names gives the long name back: the path is then as the A
  // functions see it, and what opens it fails, naming it.
  return n > 0 && n < MAX_PATH ? Narrow(std::wstring(shortPath, n)) : ansi;
}

std::wstring WideBinDir() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring program(path, n < MAX_PATH ? n : 0);
  return program.substr(0, program.find_last_of(L"\\/"));
}

std::string BinDir() { return AnsiPath(WideBinDir()); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

ChildOutput CutChildOutput(const std::string& output) {
  ChildOutput cut;
  std::vector<std::string> lines = SplitLines(output);
  if (!output.empty() && output.back() != '\n') {
    cut.unterminated = lines.back();
    lines.pop_back();
  }
  for (std::string& line : lines) {
    if (line.empty() || line.back() != '\r') {
      cut.crlf = false;
    } else {
      line.pop_back();
    }
    cut.lines.push_back(line);
  }
  return cut;
}

namespace {
// A start that failed, said in the output the caller shows: the call, the system's code and text.
std::string FailedCall(const char* call, const std::string& exePath, DWORD code) {
  const std::string text = ErrorCodeText(code);
  return std::string("RunProgram: ") + call + " failed for " + exePath + ": " +
         (text.empty() ? "error " + std::to_string(code) : text);
}

ProcessResult StartFailed(const char* call, const std::string& exePath) {
  ProcessResult result;
  result.output = FailedCall(call, exePath, GetLastError()) + "\n";
  return result;
}

bool StartProcess(const std::string& exePath, const std::string& commandLine,
                  const std::string& workDir, STARTUPINFOA& si, PROCESS_INFORMATION& pi) {
  auto start = [&] {
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    return CreateProcessA(exePath.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          workDir.empty() ? nullptr : workDir.c_str(), &si, &pi) != FALSE;
  };
  // Said on this test program's standard error, apart from the program's own output.
  auto say = [&](DWORD code, int nextTry) {
    std::fprintf(stderr, "%s: Wine refused the start; starting it again (try %d of %d)\n",
                 FailedCall("CreateProcessA", exePath, code).c_str(), nextTry, kWineStartTries);
  };
  return StartAgainWhenWineRefuses(start, say);
}
}  // namespace

ProcessResult RunProgram(const std::string& exePath, const std::string& args,
                         const std::string& stdinText, const std::string& workDir,
                         unsigned timeoutMs) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScopedHandle inRead, inWrite, outRead, outWrite;
  if (!CreatePipe(inRead.out(), inWrite.out(), &inherit, 0) ||
      !CreatePipe(outRead.out(), outWrite.out(), &inherit, 0)) {
    return StartFailed("CreatePipe", exePath);
  }
  SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead.get();
  si.hStdOutput = outWrite.get();
  si.hStdError = outWrite.get();
  std::string name = exePath.substr(exePath.find_last_of("\\/") + 1);
  std::string commandLine = "\"" + name + "\"" + (args.empty() ? "" : " " + args);
  PROCESS_INFORMATION pi{};
  if (!StartProcess(exePath, commandLine, workDir, si, pi)) {
    return StartFailed("CreateProcessA", exePath);
  }
  ScopedHandle process(pi.hProcess), thread(pi.hThread);
  inRead.close();
  outWrite.close();

  // Feed the input on its own thread so a program that writes before it reads cannot deadlock us.
  std::thread feeder([&] {
    DWORD written = 0;
    if (!stdinText.empty()) {
      WriteFile(inWrite.get(), stdinText.data(), static_cast<DWORD>(stdinText.size()), &written,
                nullptr);
    }
    inWrite.close();
  });
  // Reads until the pipe breaks or the program has ended and nothing is left: a process the program
  // started, such as Wine's desktop process (explorer.exe), may hold the write end long after it.
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(outRead.get(), nullptr, 0, nullptr, &available, nullptr)) break;
      if (available == 0) {
        if (WaitForSingleObject(process.get(), 10) != WAIT_OBJECT_0) continue;
        // Ended: what it wrote before its end is in the pipe by now.
        if (!PeekNamedPipe(outRead.get(), nullptr, 0, nullptr, &available, nullptr) ||
            available == 0) {
          break;
        }
      }
      DWORD got = 0;
      const DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
      if (!ReadFile(outRead.get(), buffer, wanted, &got, nullptr) || got == 0) break;
      result.output.append(buffer, got);
    }
  });
  if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(process.get(), 255);
    WaitForSingleObject(process.get(), INFINITE);
  }
  feeder.join();
  reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.exitCode = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS memory = {};
  if (GetProcessMemoryInfo(process.get(), &memory, sizeof(memory))) {
    result.peakWorkingSetBytes = memory.PeakWorkingSetSize;
    result.peakPagefileBytes = memory.PeakPagefileUsage;
  }
  return result;
}
