// Runs a test program in a job object of its own and, once the program has ended, ends every
// process it left running, so that none outlives its test entry: a helper holding the entry's
// output pipe would run on after the verdict, taking processors from the entries after it. Wine's
// desktop process, which a test program may have started in the job, is left running for the
// entries beside it. The job ends its processes also when this program is ended first (as CTest
// ends an entry at its time limit), so that a hanging test program goes with its entry; the
// desktop goes then too, if it is in the job. Its processes are started in this one's job; nested
// jobs work, on Windows 8 and later and under Wine.
// Ends with the test program's exit code (1 for a failing one whose low 8 bits are 0), or 2 when
// it could not be run. With --exit-code-file it also writes the program's whole exit code, in
// decimal, to that file once the program and its leftovers have ended: Wine's server kills with
// SIGKILL a process whose Unix side has not gone within half a second of its last thread's end,
// which a busy host can exceed, and the caller then reads signal 9 where this program ended well.
// Usage: entry_job.exe [--exit-code-file=FILE] PROGRAM.exe [ARGS...]
//        (the command line after the options is passed as it is)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "common/platform/scoped_handle.h"
#include "tests/support/wine_start_retry.h"

namespace {
// How long the processes the program left may take to go away before this program ends all the
// same.
constexpr DWORD kLeftoverEndWaitMs = 10000;
constexpr DWORD kLeftoverPollMs = 20;
// Wine starts its desktop process for the first program that needs the desktop, so a test program
// may start it in its job; the entries running beside it use that desktop, so it is left running.
constexpr char kWineDesktop[] = "explorer.exe";

constexpr wchar_t kExitCodeFileOption[] = L"--exit-code-file=";

// The command line's first argument, its quotes taken out; line moves past it and the blanks after.
std::wstring TakeArgument(const wchar_t*& line) {
  std::wstring argument;
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    } else {
      argument += *line;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return argument;
}

// Writes the exit code where the caller reads it; says on standard error when it cannot.
void WriteExitCode(const std::wstring& path, DWORD exitCode) {
  const std::string text = std::to_string(exitCode) + "\n";
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file.valid() || !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                  &written, nullptr) || written != text.size()) {
    std::fprintf(stderr, "entry_job: the exit code file %ls cannot be written: error %lu\n",
                 path.c_str(), GetLastError());
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "entry_job: %s failed: error %lu\n", what, GetLastError());
  return 2;
}

// The ids of the processes in the job; empty when the job cannot list them.
std::vector<DWORD> ProcessIds(HANDLE job) {
  // Room for far more processes than a test program starts; a longer list is refused whole.
  constexpr DWORD kRoom = 1024;
  std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                    kRoom * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  list->NumberOfAssignedProcesses = kRoom;
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                 static_cast<DWORD>(buffer.size()), nullptr)) {
    return {};
  }
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList && i < kRoom; ++i) {
    ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  }
  return ids;
}

// The program name of a process, without its folder; "?" when it cannot be read.
std::string ProgramName(HANDLE process) {
  char path[MAX_PATH];
  DWORD length = MAX_PATH;
  if (!QueryFullProcessImageNameA(process, 0, path, &length)) return "?";
  const std::string name(path, length);
  return name.substr(name.find_last_of("\\/") + 1);
}

// Ends the processes the program left running in the job, but Wine's desktop process, says which,
// and waits until they have gone; returns whether they have. Processes that a leftover starts while
// it is being ended are found on the next look. A listed process may end before it is opened and
// its id go to a process of another entry, so only a process that is in the job once it is open
// (and so can no longer change) is ended.
bool EndLeftovers(HANDLE job) {
  std::set<DWORD> seen, unknown;
  std::string ended;
  std::vector<ScopedHandle> ending;
  bool running = true;
  for (DWORD waited = 0; running && waited <= kLeftoverEndWaitMs; waited += kLeftoverPollMs) {
    running = false;
    for (DWORD id : ProcessIds(job)) {
      // Wine's job check asks for the full query right, where Windows takes the limited one too.
      ScopedHandle process(
          OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id));
      if (!process.valid() || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;
      BOOL inJob = FALSE;
      if (!IsProcessInJob(process.get(), job, &inJob)) {
        if (unknown.insert(id).second) {
          std::fprintf(stderr, "entry_job: process %lu is left running: IsProcessInJob failed: "
                       "error %lu\n", id, GetLastError());
        }
        continue;
      }
      if (!inJob) continue;
      const std::string name = ProgramName(process.get());
      if (lstrcmpiA(name.c_str(), kWineDesktop) == 0) continue;
      running = true;
      if (!seen.insert(id).second) continue;
      TerminateProcess(process.get(), 1);
      ended += (ended.empty() ? "" : ", ") + name + " (" + std::to_string(id) + ")";
      ending.push_back(std::move(process));
    }
    if (running) Sleep(kLeftoverPollMs);
  }
  if (!seen.empty()) {
    const unsigned long count = static_cast<unsigned long>(seen.size());
    std::fprintf(stderr,
                 "entry_job: the test program has ended; %lu process%s it started %s ended: %s\n",
                 count, count == 1 ? "" : "es", count == 1 ? "was" : "were", ended.c_str());
  }
  return !running;
}

bool StartSuspended(const std::wstring& command, STARTUPINFOW& startup,
                    PROCESS_INFORMATION& started) {
  auto start = [&] {
    std::wstring writable = command;
    return CreateProcessW(nullptr, &writable[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                          nullptr, &startup, &started) != FALSE;
  };
  auto say = [](DWORD code, int nextTry) {
    std::fprintf(stderr, "entry_job: CreateProcess failed: error %lu; Wine refused the start, "
                 "starting the test program again (try %d of %d)\n", code, nextTry,
                 kWineStartTries);
  };
  return StartAgainWhenWineRefuses(start, say);
}

// Closing the job then ends nothing, so that Wine's desktop process stays.
void KeepWhatIsLeft(HANDLE job) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}
}  // namespace

int main() {
  const wchar_t* line = GetCommandLineW();
  TakeArgument(line);  // this program's own name
  std::wstring exitCodeFile;
  const wchar_t* afterOptions = line;
  const std::wstring first = TakeArgument(afterOptions);
  if (first.rfind(kExitCodeFileOption, 0) == 0) {
    exitCodeFile = first.substr(wcslen(kExitCodeFileOption));
    line = afterOptions;
  }
  const std::wstring command = line;
  if (command.empty()) {
    std::fputs("usage: entry_job.exe [--exit-code-file=FILE] PROGRAM.exe [ARGS...]\n", stderr);
    return 2;
  }
  ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return Fail("CreateJobObject");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits))) {
    return Fail("SetInformationJobObject");
  }
  // The program writes to this one's output, as if it had been started in its place.
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION started = {};
  // Suspended until it is in the job, so that nothing it starts can escape the job.
  if (!StartSuspended(command, startup, started)) return Fail("CreateProcess");
  ScopedHandle process(started.hProcess);
  ScopedHandle thread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    const int code = Fail("AssignProcessToJobObject");
    TerminateProcess(process.get(), 1);
    return code;
  }
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const int code = Fail("ResumeThread");
    TerminateJobObject(job.get(), 1);
    return code;
  }
  DWORD exitCode = 0;
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.get(), &exitCode)) {
    const int code = Fail("waiting for the test program");
    TerminateJobObject(job.get(), 1);
    return code;
  }
  // Should a leftover outlast the wait, the job's end on close is the last resort.
  if (EndLeftovers(job.get())) KeepWhatIsLeft(job.get());
  if (!exitCodeFile.empty()) WriteExitCode(exitCodeFile, exitCode);
  if (exitCode == 0) return 0;
  // Said here too, so that a failure with no output of the program's own tells whose code it is.
  // Under Wine the exit code reaches the caller as a Unix exit status, its low 8 bits: a failure
  // whose code ends in a zero byte would read as a pass, so it is given as 1.
  const bool lowByteZero = (exitCode & 0xFF) == 0;
  std::fprintf(stderr, "entry_job: the test program ended with exit code %lu (0x%08lX)%s\n",
               exitCode, exitCode, lowByteZero ? ", given as 1" : "");
  return lowByteZero ? 1 : static_cast<int>(exitCode);
}
