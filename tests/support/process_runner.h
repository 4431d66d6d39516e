#pragma once
// Starts a program of the suite as a real Windows process for process-level tests.
#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error, as the program wrote them
  bool timedOut = false;
  // The program's peak memory as the system counted it (0 where it could not be read).
  size_t peakWorkingSetBytes = 0;
  size_t peakPagefileBytes = 0;
};

// Runs exePath with the command line "<exe name> <args>" in workDir; stdinText is written to its
// standard input, which then ends. A program still running after timeoutMs is ended. A program
// that could not be started has exit code -1 and, as its output, the call that failed and why; a
// start that Wine refuses with "Internal error" is tried again, and said on standard error.
ProcessResult RunProgram(const std::string& exePath, const std::string& args,
                         const std::string& stdinText, const std::string& workDir,
                         unsigned timeoutMs = 600000);

// Folder of the running test program: bin/ of the build, where every program of the suite is, as
// AnsiPath gives it.
std::string BinDir();
// The same folder as the wide functions give it, as the programs that look beside themselves
// through them see it.
std::wstring WideBinDir();

// A path that a wide function gave, in the form the ANSI functions (and the suite's programs,
// which use them) can open: itself where the ANSI code page holds each of its letters, else its
// short form (8.3 names, in ASCII), which Wine makes for every name. A build folder's name may
// hold any letter; the ANSI functions would read one outside the code page as '?'.
std::string AnsiPath(const std::wstring& path);

// Splits output into lines at "\n", keeping any "\r".
std::vector<std::string> SplitLines(const std::string& text);

// A child's output cut into its message lines.
struct ChildOutput {
  std::vector<std::string> lines;  // the terminated lines, without their line ends
  bool crlf = true;                // every one of them ended with CR LF
  std::string unterminated;        // what follows the last line end, such as the shell's pause prompt
};
ChildOutput CutChildOutput(const std::string& output);
