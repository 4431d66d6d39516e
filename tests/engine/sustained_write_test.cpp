// Sustained-write batches and the stage that waits for them, on a clock and jobs of the test's own.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/benchdrive/drive_requests.h"
#include "engine/benchdrive/sustained_write_batch.h"
#include "engine/sustained_write_stage.h"
#include "tests/support/output_watch.h"

namespace {
// A parked drive's component as the drive phase leaves it; speed is the JSON text of the core
// run's "sequentialWrite", none when empty.
Tree Parked(const std::string& speed) {
  // The component is built under dotted paths, so "componentInfo.familyGroup" nests familyGroup
  // inside componentInfo. The speed is kept as raw text, so a quoted string such as "\"fast\""
  // stays a string value. With an empty speed there is no sequentialWrite key at all, which a
  // batch also counts as 0.
  Tree component;
  component.add("componentInfo.familyGroup", "Drive");
  if (!speed.empty()) component.add("benchmarks.sequentialWrite", speed);
  return component;
}

// Records the jobs a batch launches instead of starting them.
struct RecordedJobs {
  std::vector<BenchJob> jobs;
  JobLauncher Launcher() {
    return [this](BenchJob* job) {
      // The launcher is handed ownership of the raw job. The unique_ptr deletes it once the copy
      // is recorded, as the real launcher's contract requires.
      std::unique_ptr<BenchJob> owned(job);
      jobs.push_back(*owned);
    };
  }
  // The names come back in launch order, which is the order a batch's checks compare against.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const BenchJob& job : jobs) names.push_back(job.benchName);
    return names;
  }
};

TEST(DriveRequests, AreCompactWithTheirKeysInOrder) {
  // The keys come out in alphabetical order with no spaces, and DRIVE_RUNFAST_DEV is always false
  // here.
  EXPECT_EQ(DriveCoreRequest("C:"),
            R"({"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"C:","DRIVE_TESTSUITE":"Core"})");
  EXPECT_EQ(SustainedWriteRequest("D:", 480.5),
            R"({"DRIVE_MEASURED_SW_MBPS":480.5,"DRIVE_RUNFAST_DEV":false,)"
            R"("DRIVE_TARGETDRIVE":"D:","DRIVE_TESTSUITE":"SustainedWrite"})");
  // A whole speed is written as 2000, not 2000.0, so the text comparison depends on how the number
  // is formatted.
  EXPECT_EQ(SustainedWriteRequest("C:", 2000), R"({"DRIVE_MEASURED_SW_MBPS":2000,)"
                                               R"("DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":)"
                                               R"("C:","DRIVE_TESTSUITE":"SustainedWrite"})");
}

// In the first case C: takes 2000 and D: would make 2600, so D: is queued. E: then makes 2400 and
// joins. The second call launches D: alone, and the third call finds nothing left.
TEST(LaunchSustainedWriteBatch, KeepsEachBatchAtOrBelow2500MegabytesPerSecond) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> speeds;
    // An empty list means that call launches nothing.
    std::vector<std::vector<std::string>> batches;  // launched per call
    // This is left empty where the first call's log isn't checked.
    std::vector<std::string> firstCallLog;
  };
  const Case cases[] = {
      {"a slower drive still joins after a faster one was queued",
       {{"C:", "2000"}, {"D:", "600"}, {"E:", "400"}},
       {{"C:", "E:"}, {"D:"}, {}},
       {"INFO: Launching sustained write bench on C:", "INFO: Queuing sustained write bench on D:",
        "INFO: Launching sustained write bench on E:"}},
      {"a drive faster than the limit forms a batch of its own",
       {{"C:", "3000"}, {"D:", "100"}},
       {{"C:"}, {"D:"}, {}},
       {"INFO: Launching sustained write bench on C:",
        "INFO: Queuing sustained write bench on D:"}},
      {"exactly 2500 still joins", {{"C:", "1250"}, {"D:", "1250"}}, {{"C:", "D:"}, {}}, {}},
      {"a string speed counts as 0",
       {{"C:", "2500"}, {"D:", "\"fast\""}, {"E:", ""}},
       {{"C:", "D:", "E:"}, {}},
       {}},
  };
  for (const Case& c : cases) {
    PendingSustainedWrites pending;
    // The speeds map is walked in key order, so drives are parked as C:, D:, E:.
    for (const auto& speed : c.speeds) pending[speed.first] = Parked(speed.second);
    // launched lives across the calls and is the only thing that stops a drive being sent twice.
    // The launcher takes pending by const reference, so pending is never emptied.
    LaunchedSustainedWrites launched;
    for (size_t call = 0; call < c.batches.size(); ++call) {
      RecordedJobs recorded;
      // A new watch for each call keeps each call's messages apart from the earlier ones.
      OutputWatch log(OutputWatch::kConsoleCaptured);
      LaunchSustainedWriteBatch(pending, launched, recorded.Launcher());
      EXPECT_EQ(recorded.Names(), c.batches[call]) << c.name << ", call " << call;
      if (call == 0 && !c.firstCallLog.empty()) {
        EXPECT_EQ(log.Messages(), c.firstCallLog) << c.name;
        // Each launch and queue line is filed under the "B " category.
        for (const LogEntry& entry : log.Log()) EXPECT_EQ(entry.category, "B ") << c.name;
      }
      // A call with nothing left to launch must not log even a queuing line.
      if (c.batches[call].empty()) {
        EXPECT_EQ(log.Messages().size(), 0u) << c.name;
      }
    }
  }
}

TEST(LaunchSustainedWriteBatch, SendsEachDriveItsMeasuredSpeed) {
  // The speeds sum to 2000 + 0 + 480.5 = 2480.5, which is within 2500, so all three go in one
  // batch.
  PendingSustainedWrites pending = {{"C:", Parked("2000")}, {"D:", Parked("\"fast\"")},
                                    {"E:", Parked("480.5")}};
  LaunchedSustainedWrites launched;
  RecordedJobs recorded;
  OutputWatch log(OutputWatch::kConsoleCaptured);
  LaunchSustainedWriteBatch(pending, launched, recorded.Launcher());
  ASSERT_EQ(recorded.jobs.size(), 3u);  // 2000 + 0 + 480.5
  EXPECT_EQ(recorded.jobs[0].commandLine, "CVNDriveBench.exe");
  EXPECT_EQ(recorded.jobs[0].requestText, SustainedWriteRequest("C:", 2000));
  // D:'s non-numeric speed is sent as 0 in the request, not as the text.
  EXPECT_EQ(recorded.jobs[1].requestText, SustainedWriteRequest("D:", 0));
  EXPECT_EQ(recorded.jobs[2].requestText, SustainedWriteRequest("E:", 480.5));
  // Each launched drive is recorded, so a later call would skip all three.
  EXPECT_EQ(launched, (LaunchedSustainedWrites{"C:", "D:", "E:"}));
  // No bound of the runner's own, done once its output has ended, named with its drive.
  for (const BenchJob& job : recorded.jobs) {
    EXPECT_EQ(job.options.timeLimitMs, INFINITE) << job.benchName;
    EXPECT_EQ(job.options.atOutputEnd, OutputEnd::kLeaveTheChildRunning) << job.benchName;
  }
  // The job is named after the program, followed by the drive and the kind of run in parentheses.
  EXPECT_EQ(recorded.jobs[1].options.name, "CVNDriveBench.exe (D:, sustained write)");
}

// A run's stage on a clock of the test's own: each sleep moves it on by one second, and each
// drive's job finishes a given time after its launch.
struct StageRun {
  RunState run;
  uint32_t now = 0;
  std::map<std::string, uint32_t> jobTimeMs;  // per drive; missing: 10 s
  // This holds the time on the test clock at which each launched drive's job ends. allFinished
  // compares it with now, so a drive that was never launched is never waited for.
  std::map<std::string, uint32_t> finishesAt;
  // This counts every call to launchBatch, including calls that launch nothing.
  int launches = 0;
  std::vector<std::string> requests;

  void Park(const std::string& drive, const std::string& speed) {
    run.pendingSustainedWrites[drive] = Parked(speed);
  }
  SustainedWriteWaits Waits() {
    SustainedWriteWaits waits;
    // Elapsed time is the test clock itself, so it is measured against batchStart on the same
    // scale.
    waits.elapsedMs = [this] { return now; };
    // Each poll advances the clock by exactly one second, which makes the countdown lines step by
    // one.
    waits.sleep = [this] { now += 1000; };
    // This is true once every launched job's finish time has been reached. With no jobs launched
    // it is true at once.
    waits.allFinished = [this] {
      for (const auto& job : finishesAt) {
        if (job.second > now) return false;
      }
      return true;
    };
    waits.launchBatch = [this](const PendingSustainedWrites& pending,
                               LaunchedSustainedWrites& launched) {
      // This counts the call before the real batch logic runs, so a call that launches nothing
      // still counts.
      ++launches;
      LaunchSustainedWriteBatch(pending, launched, [this](BenchJob* job) {
        std::unique_ptr<BenchJob> owned(job);
        const auto time = jobTimeMs.find(job->benchName);
        // For example, a drive launched at now 4000 with no set time finishes at 14000.
        finishesAt[job->benchName] = now + (time != jobTimeMs.end() ? time->second : 10000);
        requests.push_back(job->benchName);
      });
    };
    return waits;
  }
  // The drive phase's first batch, then a graphics phase of the given length, then the stage.
  void Run(uint32_t graphicsMs) {
    const SustainedWriteWaits waits = Waits();
    // The batch start is set before the first launch, so graphics time counts against the first
    // batch's limit.
    run.batchStart = now;
    waits.launchBatch(run.pendingSustainedWrites, run.launchedSustainedWrites);
    // The graphics phase passes without any polling, so no wait lines are printed for it.
    now += graphicsMs;
    WaitForSustainedWrites(run, waits);
  }
};

// Both ends are included, counting down. For example, from 56 to 51 gives six lines ending in 56,
// 55, 54, 53, 52 and 51.
std::vector<std::string> Countdown(const std::string& text, int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n >= to; --n) lines.push_back(text + std::to_string(n));
  return lines;
}
const char kWaitLine[] = "INFO: Waiting for sustained writes ... ";
const char kFinalLine[] = "INFO: Waiting for final batch of sustained writes ... ";
const char kTimedOut[] = "ERROR: Sustained write timed out, aborted additional launches.";
const char kJobTimedOut[] = "ERROR: Sustained write job timed out.";

std::vector<std::string> ConsoleLines(const OutputWatch& watch) {
  std::vector<std::string> lines;
  // The whole captured console output is split at line breaks, so the last line needs no trailing
  // newline.
  std::istringstream text(watch.Console());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}
std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(WaitForSustainedWrites, WaitsForEachBatchAndLaunchesTheNext) {
  StageRun stage;
  stage.Park("C:", "2000");
  stage.Park("D:", "600");
  stage.Park("E:", "400");
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  // The first batch (C: and E:) finishes at 10000, so polls at 4 to 9 s print 56 to 51. D: is then
  // launched at 10 s and finishes at 20 s, which gives a fresh countdown from 60 to 51.
  stage.Run(4000);  // the graphics phase counts against the first batch

  // D: runs last even though it sorts before E:, because it did not fit in the first batch.
  EXPECT_EQ(stage.requests, (std::vector<std::string>{"C:", "E:", "D:"}));
  EXPECT_EQ(stage.launches, 2);
  EXPECT_EQ(
      ConsoleLines(watch),
      Joined({{"INFO: Launching sustained write bench on C:",
               "INFO: Queuing sustained write bench on D:",
               "INFO: Launching sustained write bench on E:"},
              Countdown(kWaitLine, 56, 51),
              {"INFO: Launching sustained write bench on D:"},
              Countdown(kFinalLine, 60, 51)}));
  EXPECT_EQ(watch.Count(kTimedOut) + watch.Count(kJobTimedOut), 0);
}

TEST(WaitForSustainedWrites, StopsLaunchingAtTheBatchLimit) {
  StageRun stage;
  // Two drives at 2000 would total 4000, so each batch holds exactly one drive.
  for (const char* drive : {"A:", "B:", "C:", "D:", "E:", "F:"}) stage.Park(drive, "2000");
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  stage.Run(0);
  // F: is never launched, because the limit is reached after the fifth batch.
  EXPECT_EQ(stage.requests, (std::vector<std::string>{"A:", "B:", "C:", "D:", "E:"}));
  EXPECT_EQ(stage.launches, 5);
  EXPECT_EQ(watch.Count("INFO: Reached limit of 5 sustained write batches, skipping further "
                        "benchmarks."),
            1);
  // The limit comes after the fifth batch has finished, so the final wait finds nothing to wait
  // for.
  EXPECT_EQ(ConsoleLines(watch).back(),
            "INFO: Reached limit of 5 sustained write batches, skipping further benchmarks.");
  EXPECT_EQ(watch.Count(kTimedOut) + watch.Count(kJobTimedOut), 0);
}

TEST(WaitForSustainedWrites, ABatchStillRunningAtItsLimitStopsFurtherLaunches) {
  StageRun stage;
  stage.Park("C:", "3000");
  stage.Park("D:", "100");
  // C: runs for 200 s, far beyond the batch limit, so its batch is still running when the wait
  // gives up.
  stage.jobTimeMs["C:"] = 200000;
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  stage.Run(0);
  // D: stays queued, because no launch follows a batch that timed out.
  EXPECT_EQ(stage.requests, std::vector<std::string>{"C:"});
  EXPECT_EQ(stage.launches, 1);
  // 75 polls from 60 down to -14, then both error lines one after the other.
  EXPECT_EQ(ConsoleLines(watch),
            Joined({{"INFO: Launching sustained write bench on C:",
                     "INFO: Queuing sustained write bench on D:"},
                    Countdown(kWaitLine, 60, -14),
                    {kTimedOut, kJobTimedOut}}));
}

TEST(WaitForSustainedWrites, AGraphicsPhaseLongerThanAMinuteStartsTheCountdownBelowZero) {
  StageRun stage;
  stage.Park("C:", "100");
  stage.jobTimeMs["C:"] = 63000;
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  // At 61.5 s the whole seconds elapsed are 61, so the first line shows 60 − 61 = −1. The next
  // poll at 62.5 s shows −2, and the job is done at 63.5 s.
  stage.Run(61500);
  EXPECT_EQ(ConsoleLines(watch), Joined({{"INFO: Launching sustained write bench on C:"},
                                         Countdown(kWaitLine, -1, -2)}));
}

TEST(WaitForSustainedWrites, WithoutParkedDrivesItOnlyCallsTheLauncherOnceMore) {
  StageRun stage;
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  stage.Run(0);
  // One launch comes from Run's first batch, and the stage calls once more. Both calls find
  // nothing to launch and log nothing.
  EXPECT_EQ(stage.launches, 2);
  EXPECT_EQ(watch.Console(), "");
  EXPECT_EQ(watch.Messages().size(), 0u);
}

TEST(WaitForSustainedWrites, WaitsInRealTimeUntilTheLimit) {
  RunState run;
  run.pendingSustainedWrites["C:"] = Parked("100");
  // These waits run on the real system clock, so how many lines appear depends on timing. Only the
  // form of the output is checked.
  SustainedWriteWaits waits = RunSustainedWriteWaits(timeGetTime());
  // The limit is cut to 2.5 s so the test ends quickly.
  waits.batchTimeMs = 2500;
  waits.allFinished = [] { return false; };  // a job that never ends
  int launches = 0;
  waits.launchBatch = [&launches](const PendingSustainedWrites&, LaunchedSustainedWrites&) {
    ++launches;
  };
  // The batch start is taken from the waits' own clock, so the elapsed time starts near zero.
  run.batchStart = waits.elapsedMs();
  OutputWatch watch(OutputWatch::kConsoleCaptured);
  WaitForSustainedWrites(run, waits);

  const std::vector<std::string> lines = ConsoleLines(watch);
  ASSERT_GE(lines.size(), 3u);
  // Every line except the last two must be a wait line.
  const size_t waitLines = lines.size() - 2;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + waitLines),
            Countdown(kWaitLine, 60, 60 - static_cast<int>(waitLines) + 1));
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{kTimedOut, kJobTimedOut}));
  // A batch that timed out must not lead to the next batch being launched.
  EXPECT_EQ(launches, 0);
}

TEST(CollectSustainedWriteResults, AppendsTheRepliesToTheParkedComponentsInKeyOrder) {
  RunState run;
  // The drives are parked out of order to show that results are collected in key order.
  run.pendingSustainedWrites["D:"] = Parked("600");
  run.pendingSustainedWrites["C:"] = Parked("2000");
  run.pendingSustainedWrites["E:"] = Parked("400");
  // An existing component must stay first, with the drives' components appended after it.
  run.components.push_back(Tree::value_type("", Tree("graphics")));
  const std::map<std::string, std::string> results = {
      {"C:", R"({"benchmarks":[{"sequentialWrite":1900.5,"sustainedWrite":800}],)"
             R"("componentInfo":[{"swNote":"ok"}]})"},
      {"D:", R"({"BENCHRUNNER_ERROR":"No results retured from child"})"},
  };
  OutputWatch log;
  CollectSustainedWriteResults(run, [&results](const std::string& name) {
    const auto found = results.find(name);
    // A drive with no reply gets an empty string, as E: does here.
    return found != results.end() ? found->second : std::string();
  });

  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"INFO: Collecting sustained write bench results for C:",
                                      "INFO: Collecting sustained write bench results for D:",
                                      "INFO: Collecting sustained write bench results for E:"}));
  ASSERT_EQ(run.components.size(), 4u);
  auto component = std::next(run.components.begin());
  const Tree& c = component->second;
  std::vector<std::pair<std::string, std::string>> benchmarks;
  for (const auto& entry : c.get_child("benchmarks")) {
    benchmarks.emplace_back(entry.first, entry.second.data());
  }
  // Reply members are appended beside the core run's values, not written over them, so both
  // sequentialWrite entries remain, the core run's first.
  EXPECT_EQ(benchmarks, (std::vector<std::pair<std::string, std::string>>{
                            {"sequentialWrite", "2000"},
                            {"sequentialWrite", "1900.5"},
                            {"sustainedWrite", "800"}}));
  EXPECT_EQ(c.get<std::string>("componentInfo.swNote"), "ok");
  // A runner error and a drive never launched keep the core run's data.
  EXPECT_EQ((++component)->second, Parked("600"));
  EXPECT_EQ((++component)->second, Parked("400"));
}

// A nesting of the given depth in arrays.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(CollectSustainedWriteResults, AnAnswerThatCannotBeMergedCostsOnlyItsDrivesMembers) {
  struct Case {
    const char* name;
    std::string reply;
    std::string error;  // the start of the exception's text in the error line
  } const cases[] = {
      // The JSON library's errors without their "[json.exception...] " head.
      {"not JSON", "R: garbage", "parse error at line 1, column 1: syntax error"},
      {"a wrong type after a good member",
       R"({"componentInfo":[{"swNote":"ok"},{"size":5}]})",
       "type must be string, but is number"},
      {"a key that extends the core run's value",
       R"({"benchmarks":[{"sequentialWrite.peak":1}]})",
       "key benchmarks.sequentialWrite.peak extends the value under benchmarks.sequentialWrite"},
      {"a key with an empty segment", R"({"benchmarks":[{"peak.":1}]})",
       "key \"benchmarks.peak.\" has an empty segment"},
      {"2000 levels deep", R"({"benchmarks":[{"x":)" + Nested(2000) + "}]}",
       "reply nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    RunState run;
    run.pendingSustainedWrites["C:"] = Parked("2000");
    run.pendingSustainedWrites["D:"] = Parked("600");
    OutputWatch watch(OutputWatch::kConsoleCaptured);
    // Only C: gets the bad reply. D:'s good reply shows that one failure does not stop the other
    // drives being merged.
    CollectSustainedWriteResults(run, [&c](const std::string& name) -> std::string {
      return name == "C:" ? c.reply : R"({"benchmarks":[{"sustainedWrite":800}]})";
    });

    ASSERT_EQ(run.components.size(), 2u) << c.name;
    // C: keeps exactly its core data, even when a good member came before the bad one, so nothing
    // is half merged.
    EXPECT_EQ(run.components.front().second, Parked("2000")) << c.name;
    EXPECT_EQ(run.components.back().second.get<std::string>("benchmarks.sustainedWrite", ""), "800")
        << c.name;
    // A failed merge marks the run as crashed.
    EXPECT_TRUE(run.clientCrashed) << c.name;
    int errors = 0;
    for (const LogEntry& entry : watch.Log()) {
      // Only error lines are checked here. The info lines for collecting are skipped.
      if (entry.message.rfind("ERROR: ", 0) != 0) continue;
      ++errors;
      const std::string head = "ERROR: DriveBench sustained write on C: failed with error: " + c.error;
      // The error line must start with the drive and the start of the exception's text.
      EXPECT_EQ(entry.message.rfind(head, 0), 0u) << c.name << ": " << entry.message;
      const std::string tail = " (" + c.reply + ")";
      // std::min stops the tail length going past the message length, so substr never starts
      // before the beginning.
      EXPECT_EQ(entry.message.substr(entry.message.size() - std::min(tail.size(), entry.message.size())),
                tail)
          << c.name;
      EXPECT_EQ(entry.category, "B ") << c.name;
    }
    EXPECT_EQ(errors, 1) << c.name;
    Tree document;
    document.add_child("components", run.components);
    // The components must still serialize after a failed merge, so no broken subtree is left
    // behind.
    EXPECT_NO_THROW(WriteDocument(document)) << c.name;
  }
}
}  // namespace
