// Runs a test program in a job object of its own and, once the program has ended, ends every
// process it left running, so that none outlives its test entry: a helper holding the entry's
// output pipe would run on after the verdict, taking processors from the entries after it. The job
// ends its processes also when this program is ended first (as CTest ends an entry at its time
// limit), so that a hanging test program goes with its entry. Its processes are started in this
// one's job; nested jobs work, on Windows 8 and later and under Wine.
// Ends with the test program's exit code (1 for a failing one whose low 8 bits are 0), or 2 when
// it could not be run.
// Usage: entry_job.exe PROGRAM.exe [ARGS...]   (the rest of the command line is passed as it is)
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/platform/scoped_handle.h"

namespace {
// How long the processes of an ended job may take to go away before this program ends all the same.
constexpr DWORD kJobEndWaitMs = 10000;
constexpr DWORD kJobPollMs = 20;

// The command line after this program's own name, as it was given.
const wchar_t* AfterOwnName(const wchar_t* line) {
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int Fail(const char* what) {
  std::fprintf(stderr, "entry_job: %s failed: error %lu\n", what, GetLastError());
  return 2;
}

DWORD ActiveProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof(accounting), nullptr)) {
    return 0;
  }
  return accounting.ActiveProcesses;
}

// The program names and ids of the processes in the job, as "name (id)" separated by ", ".
std::string ProcessNames(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids = {};
  ids.list.NumberOfAssignedProcesses = 64;
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) {
    return "";
  }
  std::string names;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    const DWORD id = static_cast<DWORD>(ids.list.ProcessIdList[i]);
    char path[MAX_PATH] = "?";
    DWORD length = MAX_PATH;
    ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.valid() || !QueryFullProcessImageNameA(process.get(), 0, path, &length)) {
      length = 1;
    }
    std::string name(path, length);
    name = name.substr(name.find_last_of("\\/") + 1);
    names += (names.empty() ? "" : ", ") + name + " (" + std::to_string(id) + ")";
  }
  return names;
}

// Ends what the program left in the job, says which, and waits until they have gone.
void EndLeftovers(HANDLE job) {
  const DWORD left = ActiveProcesses(job);
  if (left == 0) return;
  const std::string names = ProcessNames(job);
  TerminateJobObject(job, 1);
  std::fprintf(stderr,
               "entry_job: the test program has ended; %lu process%s it started %s ended: %s\n",
               left, left == 1 ? "" : "es", left == 1 ? "was" : "were", names.c_str());
  for (DWORD waited = 0; ActiveProcesses(job) != 0 && waited < kJobEndWaitMs;
       waited += kJobPollMs) {
    Sleep(kJobPollMs);
  }
}
}  // namespace

int main() {
  std::wstring command = AfterOwnName(GetCommandLineW());
  if (command.empty()) {
    std::fputs("usage: entry_job.exe PROGRAM.exe [ARGS...]\n", stderr);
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
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &started)) {
    return Fail("CreateProcess");
  }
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
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.get(), &exitCode);
  EndLeftovers(job.get());
  // Under Wine the exit code reaches the caller as a Unix exit status, its low 8 bits: a failure
  // whose code ends in a zero byte would read as a pass.
  if (exitCode != 0 && (exitCode & 0xFF) == 0) {
    std::fprintf(stderr,
                 "entry_job: the test program ended with exit code %lu (0x%08lX), given as 1\n",
                 exitCode, exitCode);
    return 1;
  }
  return static_cast<int>(exitCode);
}
