// CVNGPUStats as a process under Wine: its lines, answer and exit code for the requests the run
// engine and a stand-alone debug run make, on the test display without vendor libraries and with
// the fake ones beside a copy of the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/exception_text.h"
#include "common/text_encoding.h"
#include "tests/support/fake_driver_libraries.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_display.h"

namespace {
struct GpuStatsRun {
  int exitCode = -1;
  ChildOutput output;
};

const char kIncomplete[] = "S: DEBUG: findMonitorInfo incomplete";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// The lines of the monitor lookup in a run: one that mapped the display, a failed query of the
// display configuration, and the stage's end without the monitor.
bool Mapped(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind("S: DEBUG: Mapped: ", 0) == 0) return true;
  }
  return false;
}
bool DisplayQueryFailed(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind("S: ERROR: QueryDisplayConfig code: ", 0) == 0 ||
        line.rfind("S: ERROR: GetDisplayConfigBufferSizes code: ", 0) == 0 ||
        line.rfind("S: ERROR: Source DisplayConfigGetDeviceInfo code: ", 0) == 0 ||
        line.rfind("S: ERROR: Target DisplayConfigGetDeviceInfo code: ", 0) == 0)
      return true;
  }
  return false;
}
bool MissedTheMonitor(const std::vector<std::string>& lines) {
  return std::find(lines.begin(), lines.end(), kIncomplete) != lines.end();
}

// Runs the program; run again only on the evidence of Wine's passing display failure in its lines:
// a failed query of the display configuration, or a lookup of the test display it was expected to
// find that found no path to it. A run whose lookup mapped the display counts as it is.
GpuStatsRun RunOnTheDisplay(bool findsDisplay, const std::function<ProcessResult()>& start) {
  return QueryWinesDisplay(
      "CVNGPUStats.exe's run",
      [&] {
        const ProcessResult process = start();
        EXPECT_FALSE(process.timedOut);
        return GpuStatsRun{process.exitCode, CutChildOutput(process.output)};
      },
      [&](const GpuStatsRun& run) {
        const std::vector<std::string>& lines = run.output.lines;
        return Mapped(lines) ||
               (!DisplayQueryFailed(lines) && !(findsDisplay && MissedTheMonitor(lines)));
      },
      [](const GpuStatsRun& run) { return Joined(run.output.lines); });
}

GpuStatsRun RunGpuStatsProgram(const std::string& args, const std::string& input,
                               bool findsDisplay) {
  return RunOnTheDisplay(findsDisplay, [&] {
    TempDir dir;
    return RunProgram(BinDir() + "\\CVNGPUStats.exe", args, input, dir.path(), 120000);
  });
}

std::string ErrorText(const std::string& request) {
  try {
    nlohmann::json::parse(request).at("GPUSTATS_TARGETDISPLAY").get<std::string>();
  } catch (const std::exception& e) {
    return ExceptionText(e);
  }
  return "";
}

// The monitor at the active path of a display, as the test reads it itself through the display
// configuration: what the program is expected to report.
struct DisplayMonitor {
  std::string failure;  // what the query met instead; empty once the monitor was read
  std::string name, devicePath;
  UINT16 manufacturerId = 0, productCodeId = 0;
};

// The display configuration's UTF-16 texts hold ASCII on Wine; each code unit is cut to a byte.
template <size_t Capacity>
std::string Bytes(const WCHAR (&text)[Capacity]) {
  std::string bytes;
  for (size_t i = 0; i < Capacity && text[i] != 0; ++i) bytes += static_cast<char>(text[i] & 0xFF);
  return bytes;
}

// A request of DisplayConfigGetDeviceInfo for the device adapterId and id, its header filled in.
template <typename Request>
Request DeviceInfoRequest(DISPLAYCONFIG_DEVICE_INFO_TYPE type, LUID adapterId, UINT32 id) {
  Request request = {};
  request.header.type = type;
  request.header.size = sizeof(request);
  request.header.adapterId = adapterId;
  request.header.id = id;
  return request;
}

DisplayMonitor ReadDisplayMonitor(const std::string& target) {
  DisplayMonitor monitor;
  UINT32 pathCount = 0, modeCount = 0;
  LONG status = GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount);
  if (status != ERROR_SUCCESS) {
    monitor.failure = "GetDisplayConfigBufferSizes code: " + std::to_string(status);
    return monitor;
  }
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
  status = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                              modes.data(), nullptr);
  if (status != ERROR_SUCCESS) {
    monitor.failure = "QueryDisplayConfig code: " + std::to_string(status);
    return monitor;
  }
  for (UINT32 i = 0; i < pathCount; ++i) {
    auto source = DeviceInfoRequest<DISPLAYCONFIG_SOURCE_DEVICE_NAME>(
        DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, paths[i].sourceInfo.adapterId,
        paths[i].sourceInfo.id);
    status = DisplayConfigGetDeviceInfo(&source.header);
    if (status != ERROR_SUCCESS) {
      monitor.failure = "source DisplayConfigGetDeviceInfo code: " + std::to_string(status);
      return monitor;
    }
    if (Bytes(source.viewGdiDeviceName) != target) continue;
    auto name = DeviceInfoRequest<DISPLAYCONFIG_TARGET_DEVICE_NAME>(
        DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME, paths[i].targetInfo.adapterId,
        paths[i].targetInfo.id);
    status = DisplayConfigGetDeviceInfo(&name.header);
    if (status != ERROR_SUCCESS) {
      monitor.failure = "target DisplayConfigGetDeviceInfo code: " + std::to_string(status);
      return monitor;
    }
    monitor.name = Bytes(name.monitorFriendlyDeviceName);
    monitor.devicePath = Bytes(name.monitorDevicePath);
    monitor.manufacturerId = name.edidManufactureId;
    monitor.productCodeId = name.edidProductCodeId;
    return monitor;
  }
  monitor.failure = "no active path from " + target + " among " + std::to_string(pathCount);
  return monitor;
}

// The display's monitor read by the test, read again only when the query failed or found no path
// to the display: the evidence of Wine's passing display failure.
struct MonitorFacts {
  std::vector<std::string> lines;  // the program's lookup lines for it
  nlohmann::json answer;           // and the members of its answer
};
MonitorFacts LookUpMonitor(const std::string& target) {
  const DisplayMonitor monitor = QueryWinesDisplay(
      "The test's own query of " + target, [&] { return ReadDisplayMonitor(target); },
      [](const DisplayMonitor& read) { return read.failure.empty(); },
      [](const DisplayMonitor& read) { return "  " + read.failure; });
  EXPECT_EQ(monitor.failure, "");
  MonitorFacts facts;
  facts.lines = {"S: DEBUG: Mapped: " + target + " to Monitor(" + monitor.name + ") PATH(" +
                 monitor.devicePath + ") MFID(" + std::to_string(monitor.manufacturerId) +
                 ") PCID(" + std::to_string(monitor.productCodeId) + ")"};
  // The monitor's name, the hardware id at bytes 12 to 18 of a device path \\?\DISPLAY#ABC1234#...,
  // and the EDID's manufacturer id when there is one.
  facts.answer["monHWName"] = Latin1AsUtf8(monitor.name);
  if (monitor.devicePath.size() >= 20) {
    facts.answer["monHWPathKey"] = Latin1AsUtf8(monitor.devicePath.substr(12, 7));
  }
  if (monitor.manufacturerId != 0) {
    facts.answer["monHWMFID"] = std::to_string(monitor.manufacturerId);
  }
  return facts;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kNoVendorLibrary = {
    "B: INFO: Launching NGPU detection", "S: INFO: NVAPI library not found",
    "B: INFO: Launching AGPU detection", "S: INFO: ADL library not found"};
const std::string kDisplay1 = R"(\\.\DISPLAY1)";
const std::string kDisplay1Request = R"({"GPUSTATS_TARGETDISPLAY":"\\\\.\\DISPLAY1"})";

std::vector<std::string> Display1Run() {
  const MonitorFacts monitor = LookUpMonitor(kDisplay1);
  nlohmann::json answer = monitor.answer;
  answer["GPUSTATS_EXIT_CODE"] = "0";
  return Concat(Concat(Concat({"S: INFO: Launching GPUStats for " + kDisplay1}, monitor.lines),
                       kNoVendorLibrary),
                {"B: INFO: Completed GPUStats successfully", "R: " + answer.dump()});
}

TEST(GpuStatsProcess, RequestsAndTheirAnswers) {
  struct Case {
    const char* shows;
    std::string args;
    std::string input;
    std::vector<std::string> lines;
    int exitCode;
    bool pauses = false;
  };
  const std::string invalid = "S: ERROR: Invalid GPUStats requested";
  const std::string numberTarget = R"({"GPUSTATS_TARGETDISPLAY":1})";
  const Case cases[] = {
      {"the test display, neither vendor library", "", kDisplay1Request, Display1Run(), 0},
      {"a display no active path carries", "", R"({"GPUSTATS_TARGETDISPLAY":"\\\\.\\DISPLAY9"})",
       Concat(Concat({"S: INFO: Launching GPUStats for \\\\.\\DISPLAY9",
                      "S: DEBUG: findMonitorInfo incomplete"},
                     kNoVendorLibrary),
              {"B: INFO: Completed GPUStats with warnings", R"(R: {"GPUSTATS_EXIT_CODE":"1"})"}),
       0},
      {"a display name holding CR, LF and NUL: one launch line, which shows them escaped", "",
       R"({"GPUSTATS_TARGETDISPLAY":"A\r\nR:\u0020{}\u0000B"})",
       Concat(Concat({"S: INFO: Launching GPUStats for A<U+000D><U+000A>R: {}<U+0000>B",
                      "S: DEBUG: findMonitorInfo incomplete"},
                     kNoVendorLibrary),
              {"B: INFO: Completed GPUStats with warnings", R"(R: {"GPUSTATS_EXIT_CODE":"1"})"}),
       0},
      {"empty input", "", "", {"B: ERROR Unexpected " + ErrorText("")}, 1},
      {"an object without the key", "", "{}", {invalid}, 0},
      {"an array", "", R"(["\\\\.\\DISPLAY1"])", {invalid}, 0},
      {"null", "", "null", {invalid}, 0},
      {"a number for the target", "", numberTarget,
       {"B: ERROR Unexpected " + ErrorText(numberTarget)}, 1},
      {"jsondebug twice: two warnings, the built-in request, the pause", "jsondebug jsondebug", "",
       Concat(Concat({"S: WARN: Running GPUStats in debug mode",
                      "S: WARN: Running GPUStats in debug mode"},
                     Display1Run()),
              {"COMPLETED OK - WAITING FOR INPUT"}),
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const GpuStatsRun run = RunGpuStatsProgram(c.args, c.input, Mapped(c.lines));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output.lines, c.lines);
    EXPECT_TRUE(run.output.crlf);
    EXPECT_EQ(!run.output.unterminated.empty(), c.pauses) << run.output.unterminated;
  }
}
// The libraries are found by their real names beside the program, as a driver's would be on the
// search path, and used through their real loading path in this flavor.
TEST(GpuStatsProcess, VendorLibrariesBesideTheProgram) {
  const nlohmann::json nvidia = {{"displays", {{{"name", kDisplay1}}}},
                                 {"pstates", {{{1500000, 0}, {7000000, 0}}}}};
  nlohmann::json nvidiaOneClock = nvidia;
  nvidiaOneClock["numClocks"] = 1;
  const nlohmann::json amd = {{"adapters", {{{"display", kDisplay1}, {"version", 7}}}}};
  const auto NvidiaLines = [](const std::string& bios) {
    return std::vector<std::string>{
        "B: INFO: Launching NGPU detection", "S: INFO: Linked Nvidia GPU to display: " + kDisplay1,
        "B: INFO: NGPU Name: GeForce Fake",  "B: INFO: NGPU Driver: 456.28",
        "B: INFO: NGPU Bios: " + bios,       "B: INFO: NGPU Total RAM MB: 8192"};
  };
  const std::vector<std::string> nvidiaLines = NvidiaLines("90.04.23.00.5F");
  // Driver texts that are not UTF-8: a BIOS text filling all 64 bytes and ending in a lone 0xC3,
  // and an ADL driver text holding 0xFF. The descriptions give the bytes as Latin-1 characters.
  const std::string cutBios = "90.04.23.00.5F" + std::string(49, '-') + "\xC3";
  nlohmann::json nvidiaCutBios = nvidia;
  nvidiaCutBios["bios"] = Latin1AsUtf8(cutBios);
  const std::string paddedDriver = "20.9.1\xFF\xFF";
  nlohmann::json amdPaddedDriver = amd;
  amdPaddedDriver["driver"] = Latin1AsUtf8(paddedDriver);
  const MonitorFacts monitor = LookUpMonitor(kDisplay1);
  const auto Answer = [&](nlohmann::json members) {
    nlohmann::json answer = monitor.answer;
    answer.update(members);
    return "R: " + answer.dump();
  };
  struct Case {
    const char* shows;
    nlohmann::json nvapi, adl;  // null: no such library
    std::string adlName;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"an NVIDIA-only machine", nvidia, nullptr, "",
       Concat(Concat(Concat(Concat({"S: INFO: Launching GPUStats for " + kDisplay1}, monitor.lines),
                            nvidiaLines),
                     {"S: DEBUG: NV (C,CX,CN,M,MX,MN) MHz 0=(1500,0,1500,3500,0,3500) ",
                      "B: INFO: NGPU Max C MHz: 1500", "B: INFO: NGPU Max M MHz: 3500",
                      "B: INFO: Launching AGPU detection", "S: INFO: ADL library not found",
                      "B: INFO: Completed GPUStats successfully"}),
              {Answer({{"GPUSTATS_EXIT_CODE", "0"},
                       {"gpuHWApi", "NVAPI"},
                       {"gpuHWBios", "90.04.23.00.5F"},
                       {"gpuHWDriver", "456.28"},
                       {"gpuHWMaxC", "1500"},
                       {"gpuHWMaxM", "3500"},
                       {"gpuHWRam", "8192"}})})},
      {"NSTATS incomplete, ASTATS still run on the second library name", nvidiaOneClock, amd,
       "atiadlxy.dll",
       Concat(Concat(Concat(Concat({"S: INFO: Launching GPUStats for " + kDisplay1}, monitor.lines),
                            nvidiaLines),
                     {"S: ERROR: pstates(1) numclocks(1)", "S: DEBUG: NSTATS incomplete",
                      "B: INFO: Launching AGPU detection",
                      "S: DEBUG: A(0) D(" + kDisplay1 + ") N(Radeon Fake) A",
                      "S: DEBUG: ADL2 CAPS SUP(1) ENA(1) VER(7)",
                      "S: DEBUG: Linked AMD GPU to display: " + kDisplay1,
                      "B: INFO: AGPU Name: Radeon Fake", "B: INFO: AGPU Driver: 20.9.1",
                      "B: INFO: AGPU Bios: 113-D1990100-O09", "B: INFO: AGPU Total RAM MB: 8192",
                      "B: INFO: Completed GPUStats with warnings"}),
              {Answer({{"GPUSTATS_EXIT_CODE", "1"},
                       {"gpuHWApi", "ADLAPI"},
                       {"gpuHWBios", "113-D1990100-O09"},
                       {"gpuHWDriver", "20.9.1"},
                       {"gpuHWRam", "8192"}})})},
      {"an NVIDIA BIOS text cut inside a character", nvidiaCutBios, nullptr, "",
       Concat(Concat(Concat(Concat({"S: INFO: Launching GPUStats for " + kDisplay1}, monitor.lines),
                            NvidiaLines(cutBios)),
                     {"S: DEBUG: NV (C,CX,CN,M,MX,MN) MHz 0=(1500,0,1500,3500,0,3500) ",
                      "B: INFO: NGPU Max C MHz: 1500", "B: INFO: NGPU Max M MHz: 3500",
                      "B: INFO: Launching AGPU detection", "S: INFO: ADL library not found",
                      "B: INFO: Completed GPUStats successfully"}),
              {Answer({{"GPUSTATS_EXIT_CODE", "0"},
                       {"gpuHWApi", "NVAPI"},
                       {"gpuHWBios", "90.04.23.00.5F" + std::string(49, '-') + "\xC3\x83"},
                       {"gpuHWDriver", "456.28"},
                       {"gpuHWMaxC", "1500"},
                       {"gpuHWMaxM", "3500"},
                       {"gpuHWRam", "8192"}})})},
      {"an ADL driver text with 0xFF", nullptr, amdPaddedDriver, "atiadlxx.dll",
       Concat(Concat({"S: INFO: Launching GPUStats for " + kDisplay1}, monitor.lines),
              {"B: INFO: Launching NGPU detection", "S: INFO: NVAPI library not found",
               "B: INFO: Launching AGPU detection",
               "S: DEBUG: A(0) D(" + kDisplay1 + ") N(Radeon Fake) A",
               "S: DEBUG: ADL2 CAPS SUP(1) ENA(1) VER(7)",
               "S: DEBUG: Linked AMD GPU to display: " + kDisplay1,
               "B: INFO: AGPU Name: Radeon Fake", "B: INFO: AGPU Driver: " + paddedDriver,
               "B: INFO: AGPU Bios: 113-D1990100-O09", "B: INFO: AGPU Total RAM MB: 8192",
               "B: INFO: Completed GPUStats successfully",
               Answer({{"GPUSTATS_EXIT_CODE", "0"},
                       {"gpuHWApi", "ADLAPI"},
                       {"gpuHWBios", "113-D1990100-O09"},
                       {"gpuHWDriver", "20.9.1\xC3\xBF\xC3\xBF"},
                       {"gpuHWRam", "8192"}})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    TempDir dir;
    ASSERT_TRUE(dir.Copy(BinDir() + "\\CVNGPUStats.exe", "CVNGPUStats.exe"));
    if (!c.nvapi.is_null()) PlaceFakeNvapi(dir, c.nvapi);
    if (!c.adl.is_null()) PlaceFakeAdl(dir, c.adl, c.adlName);
    const GpuStatsRun run = RunOnTheDisplay(true, [&] {
      return RunProgram(dir.File("CVNGPUStats.exe"), "", kDisplay1Request, dir.path(), 120000);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.lines, c.lines);
  }
}
}  // namespace
