/*
 * Asks the GPU stats child about one display and parses its JSON reply. The exit code is dropped
 * and the display's own facts are added as strings. Every member then goes into the component tree
 * under "componentInfo.", and the monitor name is handed back separately.
 */
#include "engine/benchdrive/gpu_stats_request.h"

#include <nlohmann/json.hpp>

#include "common/run_log.h"
#include "common/text_helpers.h"
#include "engine/child_time_limits.h"

const char* const kGpuStatsCommandLine = "CVNGPUStats.exe";

bool RequestGpuStats(const DisplayFacts& display, Tree& component, std::string& monitorName,
                     ChildRunner runChild) {
  // Cleared first, so a failed request leaves the monitor name empty.
  monitorName.clear();
  nlohmann::json request;
  request["GPUSTATS_TARGETDISPLAY"] = display.deviceName;
  ChildRunOptions options;
  options.timeLimitMs = kGpuStatsTimeLimitMs;
  // Apart from the time limit, the runner options keep their defaults.
  const std::string reply = runChild(kGpuStatsCommandLine, request.dump(), options);

  nlohmann::json answer;
  try {
    answer = nlohmann::json::parse(reply);
  } catch (const nlohmann::json::exception&) {
    // Every error of the library, a number out of range included, counts as no answer below.
  }
  // An empty or unparseable reply leaves answer null, so it fails here. The log names the display
  // by its one-based number.
  if (!answer.is_object() || !answer.contains("GPUSTATS_EXIT_CODE")) {
    WriteLogLine(kLogB, __LINE__,
                 "ERROR: Proceeding without CVNGPUStats for Display(" +
                     ToString(display.adapterOrdinal + 1) + ")");
    return false;
  }
  // Whether the child completed every stage is not the run engine's concern.
  answer.erase("GPUSTATS_EXIT_CODE");
  if (answer.contains("monHWName")) monitorName = answer["monHWName"].get<std::string>();
  // These are set after the child's members, so they replace any of the same name in the reply.
  answer["dispHR"] = ToString(display.hr);
  answer["dispVR"] = ToString(display.vr);
  answer["dispRR"] = ToString(display.rr);
  answer["dispWinOrdinal"] = ToString(display.adapterOrdinal + 1);
  answer["dispMain"] = display.isMainDisplay ? "1" : "0";
  for (const auto& member : answer.items()) {
    AddReplyValue(component, "componentInfo." + member.key(), member.value().get<std::string>());
  }
  return true;
}
