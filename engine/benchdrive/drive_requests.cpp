/*
 * Builds the JSON requests for the drive benchmark's two suites and the runner options for each.
 * Both requests carry the global runFastDev flag and the drive path; the sustained-write request
 * also carries the measured write speed.
 */
#include "engine/benchdrive/drive_requests.h"

#include <nlohmann/json.hpp>

#include "engine/child_time_limits.h"
#include "engine/json_text.h"
#include "engine/run_state.h"

const char* const kDriveBenchCommandLine = "CVNDriveBench.exe";

namespace {
std::string DriveBenchName(const std::string& basePath, const char* suite) {
  return std::string(kDriveBenchCommandLine) + " (" + basePath + ", " + suite + ")";
}
}  // namespace

std::string DriveCoreRequest(const std::string& basePath) {
  nlohmann::json request;
  // The flag is read each time a request is built, so the request holds its value at that moment.
  request["DRIVE_RUNFAST_DEV"] = runFastDev;
  request["DRIVE_TARGETDRIVE"] = basePath;
  request["DRIVE_TESTSUITE"] = "Core";
  return CompactJsonText(request);
}

std::string SustainedWriteRequest(const std::string& basePath, double measuredMbps) {
  nlohmann::json request;
  request["DRIVE_MEASURED_SW_MBPS"] = measuredMbps;
  request["DRIVE_RUNFAST_DEV"] = runFastDev;
  request["DRIVE_TARGETDRIVE"] = basePath;
  request["DRIVE_TESTSUITE"] = "SustainedWrite";
  return CompactJsonText(request);
}

ChildRunOptions DriveCoreRunOptions(const std::string& basePath) {
  // The core run is bounded by kDriveCoreTimeLimitMs; its name ends in "core run".
  return {kDriveCoreTimeLimitMs, OutputEnd::kWaitForTheChild, DriveBenchName(basePath, "core run")};
}

ChildRunOptions SustainedWriteRunOptions(const std::string& basePath) {
  return {kSustainedWriteTimeLimitMs, OutputEnd::kLeaveTheChildRunning,
          DriveBenchName(basePath, "sustained write")};
}
