#pragma once
// What the run engine sends the drive benchmark CVNDriveBench: compact JSON, keys in byte order.
#include <string>

#include "engine/child_runner.h"

// The command line of both suites: the bare name, found beside the run engine.
extern const char* const kDriveBenchCommandLine;

// The core suite's request for one drive, e.g.
// {"DRIVE_RUNFAST_DEV":false,"DRIVE_TARGETDRIVE":"C:","DRIVE_TESTSUITE":"Core"}.
std::string DriveCoreRequest(const std::string& basePath);

// The sustained-write suite's request, with the core run's sequential write speed in MB/s as a
// JSON number in the document's number form (2000 stays 2000).
std::string SustainedWriteRequest(const std::string& basePath, double measuredMbps);

// How the runner treats the core run of one drive: bounded, waited for when its output ends first,
// and named with its drive in the runner's lines: "CVNDriveBench.exe (C:, core run)".
ChildRunOptions DriveCoreRunOptions(const std::string& basePath);

// How the runner treats the sustained-write run of one drive: without a bound of the runner's own,
// done once its output has ended, its process left running (ending a drive benchmark that tidies
// up after its answer could leave its test file on the drive), and named with its drive in the
// runner's lines: "CVNDriveBench.exe (C:, sustained write)".
ChildRunOptions SustainedWriteRunOptions(const std::string& basePath);
