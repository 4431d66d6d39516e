/*
 * Picks a plan of worker counts and timings, then runs every mode on each count as one timed
 * worker round. Each round's per-worker amounts are summed into a score, printed, and appended
 * under the count's key label, the mode name and "CPUBench". Performance sampling is turned on
 * only when a first probe reads nonzero. It is then sampled inside rounds with more than one
 * worker, and the mean is appended at the end. An early return of 1 leaves the entries already
 * appended in result.
 */
#include "cpubench/cpu_benchmark.h"

#include <memory>
#include <string>
#include <vector>

#include "common/child_answer.h"
#include "common/child_lines.h"
#include "common/text_helpers.h"
#include "cpubench/cpu_worker.h"
#include "cpubench/cpu_workloads.h"

CpuRunPlan ChooseCpuRunPlan(bool fast) {
  if (fast) return {{1, 2}, 100, 100};
  return {{1, 2, 4, 8, 64}, 350, 650};
}

std::string CpuConsoleLabel(int threads) { return ToString(threads) + "Core"; }
// Only 64 is relabelled, as "32Core"; every other count keeps its own number.
std::string CpuKeyLabel(int threads) { return ToString(threads == 64 ? 32 : threads) + "Core"; }

double CpuScore(double amount, uint32_t windowMs) {
  // Example: an amount of 6,500,000 over a 650 ms window gives 6,500,000 / 650 / 1000 = 10.0.
  return RoundDecimals(1, amount / static_cast<double>(windowMs) / 1000.0);
}

double CpuRoundScore(BenchThreadRecord* records, int n, uint32_t windowMs) {
  double amount = 0.0;
  for (int k = 0; k < n; ++k) amount += CollectThreadResult(records[k], CpuAmount);
  return CpuScore(amount, windowMs);
}

int RunCpuBenchmarks(nlohmann::json& result, bool fast, bool jsondebug, std::ostream& out,
                     const std::function<double()>& samplePerformance,
                     ThreadStarter startThread) {
  return RunCpuRounds(result, ChooseCpuRunPlan(fast), jsondebug, out, samplePerformance,
                      startThread);
}

int RunCpuRounds(nlohmann::json& result, const CpuRunPlan& plan, bool jsondebug,
                 std::ostream& out, const std::function<double()>& samplePerformance,
                 ThreadStarter startThread) {
  PerformanceSamples samples;
  // This probe only decides whether sampling is on; its value is never added to the mean.
  if (samplePerformance() == 0) {
    PrintBothLine(out, "INFO: Unable to detect maximum CPU Frequency");
  } else {
    samples.on = true;
  }

  for (int n : plan.threadCounts) {
    if (!jsondebug) PrintBothLine(out, "INFO: Running ", n, " core CPU benchmark ...");
    const std::string keyLabel = CpuKeyLabel(n);
    const std::string consoleLabel = CpuConsoleLabel(n);
    // The check runs per count, after the progress line. A count above kMaxBenchWorkers therefore
    // ends the run after the smaller counts' entries are already stored.
    if (n > kMaxBenchWorkers) {
      PrintLogLine(out, "ERROR: Requested more threads than wait for objects can handle");
      return 1;
    }

    std::vector<HANDLE> handles(n);
    std::unique_ptr<BenchThreadRecord[]> records(new BenchThreadRecord[n]);
    // The buffers are made once per count and reused by every mode; only index, mode and count are
    // reset for each mode.
    for (int k = 0; k < n; ++k) records[k].buffer = MakeRandomBuffer(records[k].kb);

    for (int mode = kCpuInt; mode <= kCpuMixed; ++mode) {
      for (int k = 0; k < n; ++k) {
        records[k].index = k;
        records[k].mode = mode;
        records[k].count = 0;
      }
      // Sampled while the workers are already busy, so the figure is taken under load.
      auto sampleUnderLoad = [&] {
        if (samples.on && n > 1) samples.Add(samplePerformance());
      };
      WorkerRoundResult round = RunWorkerRound<BenchThreadRecord, RunWorkload>(
          records.get(), handles.data(), n, plan.warmUpMs, plan.windowMs, sampleUnderLoad,
          startThread);
      if (!round.started) {
        PrintBothLine(out, "ERROR: Thread start error ", round.startErrno);
        return 1;
      }

      // The score uses the window the round actually measured, t1 minus t0, not plan.windowMs.
      const double score = CpuRoundScore(records.get(), n, round.t1 - round.t0);

      if (jsondebug) {
        // In jsondebug mode only the bare score is written, with no line prefix.
        out << score << std::endl;
      } else {
        PrintConsoleLine(out, "INFO: ", consoleLabel, " ", cpuModeNames[mode],
                         " total throughput: ", score);
      }
      AppendResultEntry(result, "benchmarks", keyLabel + cpuModeNames[mode] + "CPUBench", score);
    }
  }

  // Example: samples of 90 and 95 give a maxCPUFreqPerc of 92.5. Nothing is added when no nonzero
  // sample was taken.
  if (!result.empty() && samples.number > 0) {
    AppendResultEntry(result, "componentInfo", "maxCPUFreqPerc",
                RoundDecimals(1, samples.sum / samples.number));
  }
  return 0;
}
