// The drive phase on drive records of the test's own, with a child runner and a job launcher that
// answer from plain data.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/child_runner.h"
#include "engine/child_time_limits.h"
#include "engine/phases.h"
#include "tests/support/fake_child_script.h"
#include "tests/support/output_watch.h"

namespace {
// The runner is a plain function pointer: its answers and the requests it saw live here.
std::map<std::string, std::string> answers;  // by requested drive
// Each (command line, request text) pair the runner received, in call order; it is global and
// outlives a test, so each test that reads it clears it first.
std::vector<std::pair<std::string, std::string>> runs;

// Checks the options, records the call, then returns the first answer whose drive appears quoted
// in the request; the map iterates in key order, and a drive with no entry (F: below) gets
// kRunnerNoResults.
std::string AnswerFromTable(const std::string& commandLine, const std::string& requestText,
                            const ChildRunOptions& options) {
  // Bounded, waited for, and named with its drive in the runner's lines.
  EXPECT_EQ(options.timeLimitMs, kDriveCoreTimeLimitMs);
  EXPECT_EQ(options.atOutputEnd, OutputEnd::kWaitForTheChild);
  // at() throws when the request has no DRIVE_TARGETDRIVE, so such a request fails the test
  // instead of being recorded.
  const std::string drive = nlohmann::json::parse(requestText).at("DRIVE_TARGETDRIVE");
  EXPECT_EQ(options.name, "CVNDriveBench.exe (" + drive + ", core run)");
  runs.emplace_back(commandLine, requestText);
  for (const auto& answer : answers) {
    // Matching the quoted name, e.g. "\"D:\"", ties each answer to the DRIVE_TARGETDRIVE value of
    // its request.
    if (requestText.find("\"" + answer.first + "\"") != std::string::npos) return answer.second;
  }
  return kRunnerNoResults;
}

// Sets only the three fields this phase is given here; the rest keep their defaults.
DriveRecord Target(const std::string& basePath, int freeGB, int phyIndex) {
  DriveRecord record;
  record.basePath = basePath;
  record.freeGB = freeGB;
  record.phyIndex = phyIndex;
  return record;
}

// Four targets cover each outcome: C: answers with benchmarks, D: with component facts only, E:
// with text that is not JSON, and F: with no result line.
TEST(RunDrivePhase, RunsTheCoreSuitePerTargetAndParksTheDrivesWithBenchmarks) {
  answers = {
      {"C:", R"({"benchmarks":[{"sequentialWrite":480.5}],"componentInfo":[{"model":"x"}]})"},
      {"D:", R"({"componentInfo":[{"model":"y"}]})"},
      {"E:", "not json"},
  };
  // Cleared because runs is shared and kept between tests.
  runs.clear();
  RunState run;
  std::vector<std::string> launched;
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  RunDrivePhase(
      run,
      [](SystemInfo& info) {
        info.drives = {Target("C:", 300, 0), Target("D:", 200, 1), Target("E:", 100, 2),
                       Target("F:", 50, 3)};
      },
      AnswerFromTable,
      [&launched](BenchJob* job) {
        // The launcher owns the job it is handed, so it is deleted once its name and request are
        // recorded.
        std::unique_ptr<BenchJob> owned(job);
        launched.push_back(owned->benchName + " " + owned->requestText);
      });

  // One core request per target, in drive order; the keys appear in sorted order.
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::string>>{
                      {"CVNDriveBench.exe",
                       R"({"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"C:","DRIVE_TESTSUITE":"Core"})"},
                      {"CVNDriveBench.exe",
                       R"({"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"D:","DRIVE_TESTSUITE":"Core"})"},
                      {"CVNDriveBench.exe",
                       R"({"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"E:","DRIVE_TESTSUITE":"Core"})"},
                      {"CVNDriveBench.exe",
                       R"({"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"F:","DRIVE_TESTSUITE":"Core"})"}}));

  // C: is parked with its core data; D:, E: (not JSON) and F: (no result line) are components.
  ASSERT_EQ(run.pendingSustainedWrites.count("C:"), 1u);
  // The parked tree gains familyGroup "Drive", and the number 480.5 reads back as the string
  // "480.5".
  const Tree& parked = run.pendingSustainedWrites.at("C:");
  EXPECT_EQ(parked.get<std::string>("componentInfo.familyGroup"), "Drive");
  EXPECT_EQ(parked.get<std::string>("componentInfo.model"), "x");
  EXPECT_EQ(parked.get<std::string>("benchmarks.sequentialWrite"), "480.5");
  std::vector<std::string> pushed;
  // Components keep the order in which their drives ran.
  for (const auto& component : run.components) {
    pushed.push_back(component.second.get<std::string>("componentInfo.basePath"));
  }
  EXPECT_EQ(pushed, (std::vector<std::string>{"D:", "E:", "F:"}));
  EXPECT_EQ(run.components.front().second.get<std::string>("componentInfo.model"), "y");
  // Only C: gets a sustained-write job, and its request carries the 480.5 measured by the core run
  // as DRIVE_MEASURED_SW_MBPS.
  EXPECT_EQ(launched, (std::vector<std::string>{
                          R"(C: {"DRIVE_MEASURED_SW_MBPS":480.5,"DRIVE_RUNFAST_DEV":false,)"
                          R"("DRIVE_TARGETDRIVE":"C:","DRIVE_TESTSUITE":"SustainedWrite"})"}));
  EXPECT_EQ(run.launchedSustainedWrites, LaunchedSustainedWrites{"C:"});
  EXPECT_TRUE(run.clientCrashed);

  // Only the answer that was not JSON is an error; the child without a result line is not.
  int errors = 0;
  // Only messages that begin with this prefix are counted as errors.
  for (const std::string& message : watch.Messages()) {
    if (message.rfind("ERROR: DriveBench failed with error: ", 0) == 0) {
      ++errors;
      EXPECT_NE(message.find(" (not json)"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(errors, 1);
  for (const char* drive : {"C:", "D:", "E:", "F:"}) {
    EXPECT_EQ(watch.Count(std::string("INFO: Completed Core drive benchmarks on ") + drive), 1)
        << drive;
  }
  // The console must begin with the gathering line, so the drives are listed before any core run.
  EXPECT_EQ(watch.Console().rfind("INFO: Gathering drive info\n", 0), 0u) << watch.Console();
  EXPECT_EQ(watch.Count("INFO: Launching drive test suite"), 1);
}
// A core run past its bound costs only its drive: the runner ends the child and the next drive runs.
TEST(RunDrivePhase, ADriveWhoseChildOutlastsItsBoundIsPushedWithItsFactsAndTheNextRuns) {
  RunState run;
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  RunDrivePhase(
      run,
      [](SystemInfo& info) { info.drives = {Target("C:", 300, 0), Target("D:", 200, 1)}; },
      [](const std::string&, const std::string& requestText, const ChildRunOptions&) {
        // C: sleeps 60000 ms against a 2000 ms bound, so the runner ends it at 2 s; D: prints its
        // result line within the usual bound.
        const bool hangs = requestText.find("\"C:\"") != std::string::npos;
        return RunChild(FakeChildCommand(),
                        ScriptRequest({hangs ? "sleep:60000" : "line:R: {\"componentInfo\":[{\"model\":\"y\"}]}"}),
                        hangs ? 2000 : kTestChildBoundMs);
      },
      [](BenchJob* job) { delete job; });

  std::vector<std::string> pushed;
  for (const auto& component : run.components) {
    pushed.push_back(component.second.get<std::string>("componentInfo.basePath"));
  }
  EXPECT_EQ(pushed, (std::vector<std::string>{"C:", "D:"}));
  // C: is still pushed, but its child printed nothing, so model is absent and the "" default is
  // returned.
  EXPECT_EQ(run.components.front().second.get<std::string>("componentInfo.model", ""), "");
  EXPECT_EQ(run.components.back().second.get<std::string>("componentInfo.model", ""), "y");
  // No drive was parked, so no sustained-write run follows.
  EXPECT_TRUE(run.pendingSustainedWrites.empty());
  EXPECT_EQ(watch.Count("ERROR: " + FakeChildCommand() + " did not end within 2 s and was ended"), 1)
      << watch.Console();
  EXPECT_EQ(watch.Count("INFO: Completed Core drive benchmarks on D:"), 1);
}
}  // namespace
