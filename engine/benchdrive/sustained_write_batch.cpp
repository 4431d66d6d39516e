/*
 * Starts the sustained-write runs of pending drives not yet launched, in map order, while their
 * core sequential-write speeds sum to at most 2500 MB/s. Drives past that are logged as queued and
 * left for a later call. Each launched key goes into launched, so later calls skip it.
 */
#include "engine/benchdrive/sustained_write_batch.h"

#include <cstdlib>

#include "common/run_log.h"
#include "engine/benchdrive/drive_requests.h"

namespace {
constexpr double kBatchLimitMbps = 2500.0;
}  // namespace

void LaunchSustainedWriteBatch(const PendingSustainedWrites& pending,
                               LaunchedSustainedWrites& launched, const JobLauncher& launch) {
  double sum = 0.0;
  for (const auto& drive : pending) {
    const std::string& key = drive.first;
    if (launched.count(key) != 0) continue;
    // The core run's JSON text: a number gives its MB/s, anything else (a quoted string) 0.
    const double mbps =
        std::atof(drive.second.get<std::string>("benchmarks.sequentialWrite", "0").c_str());
    // A first drive launches even when its speed alone passes the limit, since sum is still 0.
    // Example: with drives at 1500 and 1200 MB/s, the second gives 2700 > 2500 while sum is 1500,
    // so it waits.
    if (sum + mbps > kBatchLimitMbps && sum > 0.0) {
      WriteLogLine(kLogB, __LINE__, "INFO: Queuing sustained write bench on " + key);
      continue;
    }
    WriteLogLine(kLogB, __LINE__, "INFO: Launching sustained write bench on " + key);
    launch(new BenchJob{kDriveBenchCommandLine, SustainedWriteRequest(key, mbps), key,
                        SustainedWriteRunOptions(key)});
    launched.insert(key);
    sum += mbps;
  }
}
