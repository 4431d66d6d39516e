#include "cpubench/cpu_benchmark.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpubench/cpu_worker.h"
#include "cpubench/cpu_workloads.h"

TEST(CpuScore, AmountPerMillisecondInThousands) {
  EXPECT_DOUBLE_EQ(CpuScore(27000000.0, 700), 38.6);
  EXPECT_DOUBLE_EQ(CpuScore(0.0, 100), 0.0);
}

TEST(CpuAmount, CountTimesModeWeight) {
  struct Case {
    int mode;
    double amount;
  } const cases[] = {{0, 270000.0}, {1, 270000.0}, {2, 540000.0}};
  for (const Case& c : cases) {
    BenchThreadRecord record;
    record.mode = c.mode;
    record.count = 10;
    EXPECT_DOUBLE_EQ(CpuAmount(record), c.amount) << cpuModeNames[c.mode];
  }
}

// An n-worker score is the work of all n workers: worker k finished 100 (k + 1) units, so the
// round's units are 50 n (n + 1), never one worker's nor their mean.
TEST(CpuRoundScore, SumsTheAmountsOfAllWorkers) {
  struct Case {
    int workers;
    double intScore;    // 27,000 per unit over 650 ms
    double mixedScore;  // 54,000 per unit
  } const cases[] = {
      {1, 4.2, 8.3},          // 100 units
      {2, 12.5, 24.9},        // 300
      {3, 24.9, 49.8},        // 600
      {64, 8640.0, 17280.0},  // 208,000: the most one round can wait for
  };
  for (const Case& c : cases) {
    for (int mode : {kCpuInt, kCpuFloat, kCpuMixed}) {
      std::vector<BenchThreadRecord> records(c.workers);
      for (int k = 0; k < c.workers; ++k) {
        records[k].mode = mode;
        records[k].count = 100 * (k + 1);
      }
      EXPECT_DOUBLE_EQ(CpuRoundScore(records.data(), c.workers, 650),
                       mode == kCpuMixed ? c.mixedScore : c.intScore)
          << c.workers << " workers, " << cpuModeNames[mode];
    }
  }
}

TEST(CpuLabels, SixtyFourWorkersAreKeyedAs32Core) {
  EXPECT_EQ(CpuKeyLabel(1), "1Core");
  EXPECT_EQ(CpuKeyLabel(8), "8Core");
  EXPECT_EQ(CpuKeyLabel(64), "32Core");
  EXPECT_EQ(CpuConsoleLabel(64), "64Core");
}

TEST(CpuRunPlan, WorkerCountsAndWindowsOfEachMode) {
  struct Case {
    const char* mode;
    bool fast;
    std::vector<int> threadCounts;
    uint32_t warmUpMs;
    uint32_t windowMs;
  } const cases[] = {
      {"normal", false, {1, 2, 4, 8, 64}, 350, 650},
      {"fast", true, {1, 2}, 100, 100},
  };
  for (const Case& c : cases) {
    const CpuRunPlan plan = ChooseCpuRunPlan(c.fast);
    EXPECT_EQ(plan.threadCounts, c.threadCounts) << c.mode;
    EXPECT_EQ(plan.warmUpMs, c.warmUpMs) << c.mode;
    EXPECT_EQ(plan.windowMs, c.windowMs) << c.mode;
  }
}

// The normal mode's rounds as a run shows them, with the windows cut short: the console names
// each round by its workers, the keys name the last one 32Core.
TEST(CpuRunPlan, NormalRoundsOnTheConsoleAndInTheKeys) {
  struct Round {
    const char* running;  // the round's first line
    const char* console;  // its label on the score lines
    const char* key;      // its label in the result keys
  } const rounds[] = {
      {"B: INFO: Running 1 core CPU benchmark ...", "1Core", "1Core"},
      {"B: INFO: Running 2 core CPU benchmark ...", "2Core", "2Core"},
      {"B: INFO: Running 4 core CPU benchmark ...", "4Core", "4Core"},
      {"B: INFO: Running 8 core CPU benchmark ...", "8Core", "8Core"},
      {"B: INFO: Running 64 core CPU benchmark ...", "64Core", "32Core"},
  };
  CpuRunPlan plan = ChooseCpuRunPlan(false);
  plan.warmUpMs = 1;
  plan.windowMs = 5;
  nlohmann::json result;
  std::ostringstream out;
  ASSERT_EQ(RunCpuRounds(result, plan, false, out, [] { return 0.0; }), 0) << out.str();

  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::vector<std::string> expected = {"B: INFO: Unable to detect maximum CPU Frequency"};
  std::vector<std::string> keys;
  for (const Round& round : rounds) {
    expected.push_back(round.running);
    for (const char* mode : {"Int", "Float", "Mixed"}) {
      expected.push_back(std::string("C: INFO: ") + round.console + " " + mode +
                         " total throughput: ");
      keys.push_back(std::string(round.key) + mode + "CPUBench");
    }
  }
  ASSERT_EQ(lines.size(), expected.size()) << out.str();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << "line " << i;
  }
  ASSERT_EQ(result["benchmarks"].size(), keys.size()) << result.dump();
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(result["benchmarks"][i].contains(keys[i])) << result["benchmarks"][i].dump();
  }
}

TEST(PerformanceSamples, ZeroSamplesAreLeftOut) {
  PerformanceSamples samples;
  for (double s : {0.0, 95.0, 105.0}) samples.Add(s);
  EXPECT_EQ(samples.number, 2);
  EXPECT_DOUBLE_EQ(samples.sum / samples.number, 100.0);
}

// Fast runs of the real driver with the sampler replaced by a fixed sequence.
class CpuDriver : public ::testing::Test {
 protected:
  int Run(std::vector<double> sequence, ThreadStarter startThread = StartWaitableThread) {
    values = sequence;
    return RunCpuBenchmarks(
        result, true, false, out,
        [this] {
          ++calls;
          return calls <= values.size() ? values[calls - 1] : 0.0;
        },
        startThread);
  }
  std::vector<double> values;
  size_t calls = 0;
  nlohmann::json result;
  std::ostringstream out;
};

TEST_F(CpuDriver, FastRunScoresSixEntriesAndAveragesTheMultiThreadSamples) {
  ASSERT_EQ(Run({50.0, 0.0, 95.0, 105.0}), 0);
  // The first value only switches sampling on; the 2-worker rounds give the mean.
  EXPECT_EQ(calls, 4u);
  const char* const keys[] = {"1CoreIntCPUBench", "1CoreFloatCPUBench", "1CoreMixedCPUBench",
                              "2CoreIntCPUBench", "2CoreFloatCPUBench", "2CoreMixedCPUBench"};
  ASSERT_EQ(result["benchmarks"].size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const auto& entry = result["benchmarks"][i];
    ASSERT_TRUE(entry.contains(keys[i])) << entry.dump();
    EXPECT_GT(entry[keys[i]].get<double>(), 0.0) << keys[i];
  }
  EXPECT_EQ(result["componentInfo"], nlohmann::json::parse(R"([{"maxCPUFreqPerc":100.0}])"));
  const std::string text = out.str();
  EXPECT_NE(text.find("B: INFO: Running 1 core CPU benchmark ...\n"), std::string::npos);
  EXPECT_NE(text.find("C: INFO: 2Core Mixed total throughput: "), std::string::npos);
  EXPECT_EQ(text.find("Unable to detect"), std::string::npos);
}

TEST_F(CpuDriver, NoFirstValueStopsSamplingAndLeavesNoComponentInfo) {
  ASSERT_EQ(Run({0.0, 95.0, 105.0, 100.0}), 0);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(out.str().rfind("B: INFO: Unable to detect maximum CPU Frequency\n", 0), 0u);
  EXPECT_FALSE(result.contains("componentInfo"));
  EXPECT_EQ(result["benchmarks"].size(), 6u);
}

namespace {
int startsBeforeFailure = 0;
// Starts real workers until the budget is used up, then fails like an exhausted runtime.
HANDLE StartThenFail(ThreadEntry entry, void* argument) {
  if (startsBeforeFailure-- <= 0) {
    errno = EAGAIN;
    return nullptr;
  }
  return StartWaitableThread(entry, argument);
}
}  // namespace

TEST_F(CpuDriver, FailedThreadStartKeepsEarlierScoresAndDropsTheMean) {
  // 1 worker for each of the three 1Core rounds, then the second worker of the first 2Core round.
  startsBeforeFailure = 4;
  ASSERT_EQ(Run({50.0, 95.0, 95.0, 95.0}, StartThenFail), 1);
  EXPECT_NE(out.str().find("B: ERROR: Thread start error " + std::to_string(EAGAIN) + "\n"),
            std::string::npos)
      << out.str();
  ASSERT_EQ(result["benchmarks"].size(), 3u);
  EXPECT_TRUE(result["benchmarks"][2].contains("1CoreMixedCPUBench"));
  EXPECT_FALSE(result.contains("componentInfo"));
}

TEST_F(CpuDriver, SamplerExceptionReachesTheCallerOnlyAfterTheWorkersEnded) {
  // The first 2-worker round's sample throws; its workers use buffers that unwinding frees.
  size_t samplerCalls = 0;
  EXPECT_THROW(RunCpuBenchmarks(
                   result, true, false, out,
                   [&]() -> double {
                     if (++samplerCalls == 2) throw std::runtime_error("sampler failed");
                     return 50.0;
                   }),
               std::runtime_error);
  EXPECT_EQ(stopFlag.load(), 1) << "the round was left with its workers running";
  EXPECT_EQ(samplerCalls, 2u);
  EXPECT_EQ(result["benchmarks"].size(), 3u);
}
