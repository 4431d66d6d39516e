// The run of CVNGPUStats on stages of the test's own: the lines, the answer and the exit code of
// each way through, without a process.
#include "gpustats/gpu_stats_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Each stage fills members of the shared answer, may write lines to out, and returns 0 when
// complete. The run hands each stage the target display read from the request.
int AddsMonitor(nlohmann::json& answer, std::string target, std::ostream& out) {
  answer["monHWName"] = "Monitor of " + target;
  return 0;
}
int AddsVendor(nlohmann::json& answer, std::string target, std::ostream& out) {
  answer["gpuHWApi"] = "NVAPI";
  return 0;
}
int EchoesTarget(nlohmann::json& answer, std::string target, std::ostream& out) {
  out << "S: stage saw " << target << "\n";
  return 0;
}
// A nonzero return marks the stage incomplete: the run prints a DEBUG line with the stage's name,
// carries on with the next stage, and sets the exit code member to 1 while the process exit code
// stays 0.
int Incomplete(nlohmann::json& answer, std::string target, std::ostream& out) { return 1; }
// A thrown exception ends the run at once. A std::exception prints its message after "Unexpected",
// anything else prints "Unknown exception", and the exit code is 1 with no answer line.
int ThrowsStandard(nlohmann::json& answer, std::string target, std::ostream& out) {
  throw std::runtime_error("boom");
}
int ThrowsOther(nlohmann::json& answer, std::string target, std::ostream& out) { throw 42; }

// The JSON text doubles each backslash, so the target decodes to \\.\DISPLAY1, as the launch line
// shows. The answer line's JSON dump escapes it back to the doubled form.
const std::string kRequest = R"({"GPUSTATS_TARGETDISPLAY":"\\\\.\\DISPLAY1"})";
const std::string kLaunch = "S: INFO: Launching GPUStats for \\\\.\\DISPLAY1\n";

// The exit code member comes first because uppercase letters sort before lowercase ones in byte
// order, so G precedes g and m.
TEST(GpuStatsRun, LinesAnswerAndExitCodeOfEachWayThrough) {
  struct Case {
    const char* shows;
    std::vector<std::string> args;
    std::string input;
    std::vector<GpuStatsStage> stages;
    std::string output;
    int exitCode;
  };
  // In the CR, LF and NUL case, the launch line spells the control characters as <U+...> and the
  // JSON dump escapes them, so each of the two lines stays a single line.
  const Case cases[] = {
      {"every stage complete: members in byte order of their keys, the exit code member first",
       {},
       kRequest,
       {{"one", AddsMonitor}, {"two", AddsVendor}, {"three", EchoesTarget}},
       kLaunch + "S: stage saw \\\\.\\DISPLAY1\nB: INFO: Completed GPUStats successfully\n"
                 R"(R: {"GPUSTATS_EXIT_CODE":"0","gpuHWApi":"NVAPI","monHWName":"Monitor of \\\\.\\DISPLAY1"})"
                 "\n",
       0},
      {"an incomplete stage in the middle: the next stage still runs",
       {},
       kRequest,
       {{"findMonitorInfo", AddsMonitor}, {"NSTATS", Incomplete}, {"ASTATS", EchoesTarget}},
       kLaunch + "S: DEBUG: NSTATS incomplete\nS: stage saw \\\\.\\DISPLAY1\n"
                 "B: INFO: Completed GPUStats with warnings\n"
                 R"(R: {"GPUSTATS_EXIT_CODE":"1","monHWName":"Monitor of \\\\.\\DISPLAY1"})"
                 "\n",
       0},
      {"every stage incomplete: the answer holds the exit code member alone",
       {},
       kRequest,
       {{"findMonitorInfo", Incomplete}, {"NSTATS", Incomplete}, {"ASTATS", Incomplete}},
       kLaunch + "S: DEBUG: findMonitorInfo incomplete\nS: DEBUG: NSTATS incomplete\n"
                 "S: DEBUG: ASTATS incomplete\nB: INFO: Completed GPUStats with warnings\n"
                 "R: {\"GPUSTATS_EXIT_CODE\":\"1\"}\n",
       0},
      {"other members of the request and words other than jsondebug are ignored",
       {"runfast", "JSONDEBUG", "jsondebug2"},
       R"({"GPUSTATS_RUNFAST_DEV":true,"GPUSTATS_TARGETDISPLAY":"X"})",
       {{"one", EchoesTarget}},
       "S: INFO: Launching GPUStats for X\nS: stage saw X\nB: INFO: Completed GPUStats successfully\n"
       "R: {\"GPUSTATS_EXIT_CODE\":\"0\"}\n",
       0},
      {"a display name holding CR, LF and NUL: one launch line, which shows them escaped",
       {},
       R"({"GPUSTATS_TARGETDISPLAY":"A\r\nR:\u0020{}\u0000B"})",
       {{"one", AddsMonitor}},
       "S: INFO: Launching GPUStats for A<U+000D><U+000A>R: {}<U+0000>B\n"
       "B: INFO: Completed GPUStats successfully\n"
       R"(R: {"GPUSTATS_EXIT_CODE":"0","monHWName":"Monitor of A\r\nR: {}\u0000B"})"
       "\n",
       0},
      {"a standard exception in a stage: no closing line, no answer, exit code 1",
       {},
       kRequest,
       {{"one", AddsMonitor}, {"two", ThrowsStandard}, {"three", EchoesTarget}},
       kLaunch + "B: ERROR Unexpected boom\n",
       1},
      {"any other exception",
       {},
       kRequest,
       {{"one", ThrowsOther}},
       kLaunch + "B: ERROR Unknown exception\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // Fresh streams for each case, so no input or output carries over between cases.
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(RunGpuStats(c.args, in, out, c.stages), c.exitCode);
    EXPECT_EQ(out.str(), c.output);
  }
}

TEST(GpuStatsRun, DebugRunAsksForDisplay1WithoutReadingInput) {
  std::istringstream in(R"({"GPUSTATS_TARGETDISPLAY":"\\\\.\\DISPLAY2"})");
  // With debug set, the function returns its own request for DISPLAY1. Comparing parsed JSON
  // ignores spacing and member order.
  const nlohmann::json request = nlohmann::json::parse(ReadGpuStatsRequest(in, true));
  EXPECT_EQ(request, (nlohmann::json{{"GPUSTATS_TARGETDISPLAY", R"(\\.\DISPLAY1)"}}));
  // A position of 0 shows that the stream was not read at all.
  EXPECT_EQ(in.tellg(), 0);
}

TEST(GpuStatsRun, RequestIsTheFirstTokenOfTheInput) {
  std::istringstream in("  \r\n{\"GPUSTATS_TARGETDISPLAY\": \"A\"}");
  // The request is read as one whitespace-delimited token. Leading blanks and CRLF are skipped,
  // and the token ends at the space after the colon, so a request with spaces arrives cut.
  EXPECT_EQ(ReadGpuStatsRequest(in, false), "{\"GPUSTATS_TARGETDISPLAY\":");
}
}  // namespace
