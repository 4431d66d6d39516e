// The graphics phase on made-up video controllers and Direct3D 9 adapters: which display stands
// for which controller, what the GPU statistics answer adds, and the phase's own crash flag.
#include "engine/benchdrive/gpu_benchmarks.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/benchdrive/adapter_choice.h"
#include "engine/child_time_limits.h"
#include "engine/phases.h"
#include "tests/support/output_watch.h"

namespace {

// One made-up Direct3D 9 adapter, standing at the ordinal of its place in the vector given to
// FakeAdapters.
struct FakeAdapter {
  std::string description;
  MonitorFacts monitor;
};

// Serves the adapters from a vector: ordinal n reports driver "driver<n>.dll" and its description,
// and `Identify` or `Monitor` past the end throws through `at`. The constructor's flag stands for
// whether Direct3D could be created, and `RefreshRate` answers 0 for an empty device name and 60
// for any other.
class FakeAdapters : public DisplayAdapters {
 public:
  FakeAdapters(std::vector<FakeAdapter> adapters, bool available = true)
      : adapters_(std::move(adapters)), available_(available) {}
  bool Available() const override { return available_; }
  unsigned Count() const override { return static_cast<unsigned>(adapters_.size()); }
  AdapterIdentity Identify(unsigned ordinal) const override {
    return {"driver" + std::to_string(ordinal) + ".dll", adapters_.at(ordinal).description};
  }
  MonitorFacts Monitor(unsigned ordinal) const override { return adapters_.at(ordinal).monitor; }
  int RefreshRate(const std::string& deviceName) const override {
    return deviceName.empty() ? 0 : 60;
  }

 private:
  std::vector<FakeAdapter> adapters_;
  bool available_;
};

// A 1920 x 1080 monitor on display "\\.\DISPLAY<number>", e.g. Display(2, false) is the secondary
// DISPLAY2.
MonitorFacts Display(int number, bool primary) {
  return {primary, 1920, 1080, "\\\\.\\DISPLAY" + std::to_string(number)};
}

// `comparedNames` holds each adapter description scanned, trimmed of blanks and followed by "|".
// The scan ends at the first adapter whose description equals the caption exactly, case included,
// on a primary display. Otherwise the lowest matching ordinal is kept with `isMainDisplay` false,
// and -1 is returned when none matches.
TEST(ChooseAdapterOrdinal, PicksTheDisplayOfTheCaption) {
  struct Case {
    const char* name;
    std::vector<FakeAdapter> adapters;
    int ordinal;
    bool main;
    const char* compared;
  };
  const Case cases[] = {
      {"one adapter on two displays, the second primary",
       {{"Card", Display(1, false)}, {"Card", Display(2, true)}},
       1,
       true,
       "Card|Card|"},
      {"one adapter on two secondary displays: the lowest",
       {{"Other", Display(1, true)}, {"Card", Display(2, false)}, {"Card", Display(3, false)}},
       1,
       false,
       "Other|Card|Card|"},
      {"the primary stops the scan",
       {{"Card", Display(1, true)}, {"Card", Display(2, false)}},
       0,
       true,
       "Card|"},
      {"blanks around the description", {{"  Card \t", Display(1, true)}}, 0, true, "Card|"},
      {"letter case differs", {{"CARD", Display(1, true)}}, -1, false, "CARD|"},
      {"a longer name", {{"Card 2", Display(1, true)}}, -1, false, "Card 2|"},
      {"a monitor that could not be read is not primary",
       {{"Card", Display(1, false)}, {"Card", MonitorFacts()}},
       0,
       false,
       "Card|Card|"},
      {"no adapter", {}, -1, false, ""},
  };
  // Each case builds its own FakeAdapters, so no state carries from one case to the next.
  for (const Case& c : cases) {
    const ChosenDisplay chosen = ChooseAdapterOrdinal("Card", FakeAdapters(c.adapters));
    EXPECT_EQ(chosen.adapterOrdinal, c.ordinal) << c.name;
    EXPECT_EQ(chosen.isMainDisplay, c.main) << c.name;
    EXPECT_EQ(chosen.comparedNames, c.compared) << c.name;
  }
}

// The default AdapterRAM is 4095 MiB exactly: 4095 * 1048576 = 4293918720. The PNP id keeps the
// caption as given, blanks included.
WmiRow Controller(const std::string& caption, const std::string& ram = "4293918720") {
  return {{"PNPDeviceID", "PCI\\VEN_" + caption},
          {"Caption", caption},
          {"AdapterRAM", ram},
          {"InstalledDisplayDrivers", "drv.dll"},
          {"DriverVersion", "30.0"},
          {"DriverDate", "20240101"},
          {"VideoProcessor", "proc"},
          {"VideoModeDescription", "1920 x 1080"},
          {"Availability", "3"}};
}

// The GPU statistics child's answers, by the display asked about, and the requests it got.
std::map<std::string, std::string> gpuStatsAnswers;
// Namespace-scope state read by FakeGpuStats, which is a plain function and so cannot reach the
// fixture; the fixture's constructor clears both.
std::vector<std::string> gpuStatsRequests;
// Checks that the phase runs the statistics child with its own time limit and waits for it to end,
// then records the request. A display with no answer set makes `at` throw out of the phase.
std::string FakeGpuStats(const std::string& commandLine, const std::string& requestText,
                         const ChildRunOptions& options) {
  EXPECT_EQ(commandLine, "CVNGPUStats.exe");
  EXPECT_EQ(options.timeLimitMs, kGpuStatsTimeLimitMs);
  EXPECT_EQ(options.atOutputEnd, OutputEnd::kWaitForTheChild);
  gpuStatsRequests.push_back(requestText);
  const std::string display = nlohmann::json::parse(requestText)["GPUSTATS_TARGETDISPLAY"];
  return gpuStatsAnswers.at(display);
}

// The phase on made-up controllers and adapters; the tests of an adapter leave one score.
class GpuDiscovery : public testing::Test {
 protected:
  // Clearing here keeps answers and requests from an earlier test out of this one.
  GpuDiscovery() {
    gpuStatsAnswers.clear();
    gpuStatsRequests.clear();
  }

  // Wires a GraphicsPlatform to the fakes and runs the phase on `components`. An empty row set
  // makes the query return 1, which the phase treats as a failed query. Each adapter test run
  // records the ordinal it was given and adds one score, so a test can tell which adapters were
  // benchmarked.
  int Run(std::vector<WmiRow> rows, std::vector<FakeAdapter> adapters, bool available = true) {
    GraphicsPlatform platform;
    platform.queryRows = [rows](std::vector<WmiRow>& out, const std::string& wql,
                                const std::string& fields) {
      EXPECT_EQ(wql, "select " + fields + " from Win32_VideoController");
      EXPECT_EQ(fields,
                "PNPDeviceID,Caption,AdapterRAM,InstalledDisplayDrivers,DriverVersion,DriverDate,"
                "VideoProcessor,VideoModeDescription,Availability");
      out = rows;
      return rows.empty() ? 1 : 0;
    };
    platform.openAdapters = [adapters, available] {
      return std::unique_ptr<DisplayAdapters>(new FakeAdapters(adapters, available));
    };
    platform.runChild = FakeGpuStats;
    platform.runAdapterTests = [this](const std::vector<GpuTestRow>& table, int ordinal,
                                      Tree& component) {
      EXPECT_EQ(table.size(), 6u);
      testedOrdinals.push_back(ordinal);
      component.add("benchmarks.dx09Tarvel", "50");
    };
    return RunGpuBenchmarks(components, platform);
  }

  // The componentInfo of a pushed component as key and value pairs, in order.
  std::vector<std::pair<std::string, std::string>> Info(size_t index) const {
    // Tree children keep their order of insertion, so the pairs show the order in which the phase
    // added its members. A nested path such as "a.b" appears here as "a" with empty data.
    auto it = components.begin();
    std::advance(it, index);
    std::vector<std::pair<std::string, std::string>> info;
    for (const auto& leaf : it->second.get_child("componentInfo")) {
      info.emplace_back(leaf.first, leaf.second.data());
    }
    return info;
  }

  // Constructed before the test body runs, so it captures every line the phase prints; each
  // LogEntry pairs a prefix with the line's text.
  OutputWatch watch{OutputWatch::kConsoleCaptured};
  Tree components;
  std::vector<int> testedOrdinals;
};

// The caption " Card " is matched to adapter 1 after trimming, so the request names DISPLAY2. The
// backslashes are doubled once for the JSON string and again for the C++ literal.
TEST_F(GpuDiscovery, OneAdapterWithItsStatisticsAndScores) {
  gpuStatsAnswers["\\\\.\\DISPLAY2"] =
      "{\"GPUSTATS_EXIT_CODE\":\"1\",\"monHWName\":\"Fake Monitor\",\"gpuBios\":\"1.2\","
      "\"dispHR\":\"1\",\"a.b\":\"nested\"}";
  const int result =
      Run({Controller(" Card ")}, {{"Other", Display(1, true)}, {"Card", Display(2, false)}});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(gpuStatsRequests,
            std::vector<std::string>{"{\"GPUSTATS_TARGETDISPLAY\":\"\\\\\\\\.\\\\DISPLAY2\"}"});
  EXPECT_EQ(testedOrdinals, std::vector<int>{1});

  // Both the controller line and the adapter line use the trimmed caption, while phyPnpId below
  // keeps the blanks.
  const std::vector<LogEntry> expectedLog = {
      {"B ", "INFO: Checking GPU configuration"},
      {"B ", "INFO: Found 1 graphics card(s) and 2 active display(s)"},
      {"B ", "INFO: Starting GPU Benchmarks"},
      {"S ", "DEBUG: Card Avail(3) VMode(1920 x 1080) VProcessor(proc)"},
      {"S ",
       "DEBUG: DX9Ordinal(1) Driver(driver1.dll) Desc(Card) Display(\\\\.\\DISPLAY2) "
       "HR(1920) VR(1080) RR(60)"},
      {"S ", "DEBUG: Launching GPUSTATS on Display(\\\\.\\DISPLAY2)"},
      {"B ", "INFO: Bench Card @(Fake Monitor) on display(2) = secondary"},
  };
  EXPECT_EQ(watch.Log(), expectedLog);

  ASSERT_EQ(components.size(), 1u);
  // The WMI fields come first, then the statistics members in key order. The answer's "dispHR":"1"
  // is replaced by the adapter's 1920, GPUSTATS_EXIT_CODE is not stored, and "a.b" becomes a child
  // "b" under "a".
  const std::vector<std::pair<std::string, std::string>> expectedInfo = {
      {"familyGroup", "Graphics Card"},
      {"phyModel", "Card"},
      {"phyPnpId", "PCI\\VEN_ Card "},
      {"gpuRamMB", "4095"},
      {"gpuDrivers", "drv.dll"},
      {"gpuDriverVersion", "30.0"},
      {"gpuDriverDate", "20240101"},
      {"gpuModeDesc", "1920 x 1080"},
      {"a", ""},
      {"dispHR", "1920"},
      {"dispMain", "0"},
      {"dispRR", "60"},
      {"dispVR", "1080"},
      {"dispWinOrdinal", "2"},
      {"gpuBios", "1.2"},
      {"monHWName", "Fake Monitor"},
  };
  EXPECT_EQ(Info(0), expectedInfo);
  EXPECT_EQ(components.front().second.get<std::string>("componentInfo.a.b"), "nested");
  EXPECT_EQ(components.front().second.get<std::string>("benchmarks.dx09Tarvel"), "50");
}

// gpuRamMB is AdapterRAM / 1048576. For example 1073741823 / 1048576 = 1023.9999990463257, and an
// empty value gives 0. Index 3 is gpuRamMB's place after familyGroup, phyModel and phyPnpId.
TEST_F(GpuDiscovery, AdapterMemoryInMegabytes) {
  for (const char* display : {"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY2", "\\\\.\\DISPLAY3"}) {
    gpuStatsAnswers[display] = "{\"GPUSTATS_EXIT_CODE\":\"0\"}";
  }
  Run({Controller("A", "4293918720"), Controller("B", "1073741823"), Controller("C", "")},
      {{"A", Display(1, true)}, {"B", Display(2, false)}, {"C", Display(3, false)}});
  ASSERT_EQ(components.size(), 3u);
  const char* const expected[] = {"4095", "1023.9999990463257", "0"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Info(i)[3], std::make_pair(std::string("gpuRamMB"), std::string(expected[i])));
}

// The second controller has the same caption, so it is skipped and the first keeps its PNP id. The
// adapter on the primary DISPLAY2 wins over adapter 0, and it is reported as main.
TEST_F(GpuDiscovery, EqualCaptionsBenchmarkOneAdapter) {
  gpuStatsAnswers["\\\\.\\DISPLAY2"] = "{\"GPUSTATS_EXIT_CODE\":\"0\"}";
  WmiRow second = Controller("Card");
  second["PNPDeviceID"] = "second";
  EXPECT_EQ(
      Run({Controller("Card"), second}, {{"Card", Display(1, false)}, {"Card", Display(2, true)}}),
      0);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(Info(0)[2].second, "PCI\\VEN_Card");
  EXPECT_EQ(testedOrdinals, std::vector<int>{1});
  EXPECT_EQ(watch.Count("DEBUG: Skip as already benchmarked matching name Card"), 1);
  EXPECT_EQ(watch.Count("INFO: Bench Card @() on display(2) = main"), 1);
}

// The only adapter is "card" in lower case, which does not equal "Card". A skipped caption is not
// counted as benchmarked, so the second "Card" is looked up and warned about again; each of the
// three lookups logs the adapter list.
TEST_F(GpuDiscovery, AControllerWithoutADisplayIsSkippedAndTriedAgain) {
  gpuStatsAnswers["\\\\.\\DISPLAY1"] = "{\"GPUSTATS_EXIT_CODE\":\"0\"}";
  EXPECT_EQ(Run({Controller("Card"), Controller("Card"), Controller("Hidden")},
                {{"card", Display(1, true)}}),
            0);
  EXPECT_TRUE(components.empty());
  EXPECT_EQ(watch.Count("WARN: skipping Card - unable to locate attached display"), 2);
  EXPECT_EQ(watch.Count("WARN: skipping Hidden - unable to locate attached display"), 1);
  EXPECT_EQ(watch.Count("DEBUG: all adaptors:card|"), 3);
  EXPECT_TRUE(gpuStatsRequests.empty());
}

// Each reply is one kind of statistics answer the phase cannot use. The phase returns 1, yet still
// runs adapter 0's tests and pushes the component with only its eight WMI fields.
TEST_F(GpuDiscovery, AnUnusableStatisticsAnswerIsReportedAndTheTestsRunAllTheSame) {
  const char* const replies[] = {
      "{\"monHWName\":\"Fake Monitor\"}",
      "{\"BENCHRUNNER_ERROR\":\"No results retured from child\"}",
      "not json",
      // The library's out_of_range error, not its parse error.
      "{\"GPUSTATS_EXIT_CODE\":\"0\",\"monHWName\":\"Fake Monitor\",\"gpuCoreClock\":1e400}",
      "[\"GPUSTATS_EXIT_CODE\"]",
      "null",
  };
  for (const char* reply : replies) {
    // A fresh caseWatch counts only this reply's lines, and the cleared vectors drop the previous
    // reply's component and ordinal.
    components.clear();
    testedOrdinals.clear();
    gpuStatsAnswers["\\\\.\\DISPLAY1"] = reply;
    OutputWatch caseWatch(OutputWatch::kConsoleCaptured);
    EXPECT_EQ(Run({Controller("Card")}, {{"Card", Display(1, true)}}), 1) << reply;
    EXPECT_EQ(caseWatch.Count("ERROR: Proceeding without CVNGPUStats for Display(1)"), 1) << reply;
    EXPECT_EQ(caseWatch.Count("INFO: Bench Card @() on display(1) = main"), 1) << reply;
    EXPECT_EQ(testedOrdinals, std::vector<int>{0}) << reply;
    ASSERT_EQ(components.size(), 1u) << reply;
    EXPECT_EQ(Info(0).size(), 8u) << reply << ": no member and no disp key";
  }
}

// B's answer has a numeric member, so merging it throws. Because that happens before B's tests run
// and before B is pushed, only A's component and ordinal remain.
TEST_F(GpuDiscovery, AMemberThatIsNoTextLeavesTheEarlierComponents) {
  gpuStatsAnswers["\\\\.\\DISPLAY1"] = "{\"GPUSTATS_EXIT_CODE\":\"0\"}";
  gpuStatsAnswers["\\\\.\\DISPLAY2"] = "{\"GPUSTATS_EXIT_CODE\":\"0\",\"a\":\"x\",\"memory\":4096}";
  EXPECT_THROW(Run({Controller("A"), Controller("B"), Controller("C")},
                   {{"A", Display(1, true)}, {"B", Display(2, false)}, {"C", Display(3, false)}}),
               nlohmann::json::type_error);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(Info(0)[1].second, "A");
  EXPECT_EQ(testedOrdinals, std::vector<int>{0});
}

// A key that extends an earlier member's value would make the document unwritable.
TEST_F(GpuDiscovery, AKeyExtendingAnEarlierMemberLeavesTheEarlierComponents) {
  gpuStatsAnswers["\\\\.\\DISPLAY1"] = "{\"GPUSTATS_EXIT_CODE\":\"0\"}";
  gpuStatsAnswers["\\\\.\\DISPLAY2"] = "{\"GPUSTATS_EXIT_CODE\":\"0\",\"gpu\":\"x\",\"gpu.bios\":\"1\"}";
  EXPECT_THROW(Run({Controller("A"), Controller("B")}, {{"A", Display(1, true)}, {"B", Display(2, false)}}),
               std::runtime_error);
  ASSERT_EQ(components.size(), 1u);
  Tree document;
  document.add_child("components", components);
  EXPECT_NO_THROW(WriteDocument(document));
}

// Only the first log line appears: the phase stops before it looks for adapters, and it still
// returns 0.
TEST_F(GpuDiscovery, NoControllerEndsThePhaseCleanly) {
  EXPECT_EQ(Run({}, {{"Card", Display(1, true)}}), 0);
  const std::vector<LogEntry> expected = {
      {"B ", "INFO: Checking GPU configuration"},
      {"S ", "ERROR: Query videoAdapters failed aborting GPU benchmarks"}};
  EXPECT_EQ(watch.Log(), expected);
  EXPECT_TRUE(components.empty());
}

// The unavailable adapters report no display, so the controller is warned about and the logged
// adapter list is empty.
TEST_F(GpuDiscovery, WithoutDirect3DNoDisplayIsFound) {
  EXPECT_EQ(Run({Controller("Card")}, {}, false), 0);
  EXPECT_EQ(watch.Count("ERROR: Direct3DCreate9 failed, no display can be matched"), 1);
  EXPECT_EQ(watch.Count("INFO: Found 1 graphics card(s) and 0 active display(s)"), 1);
  EXPECT_EQ(watch.Count("WARN: skipping Card - unable to locate attached display"), 1);
  EXPECT_EQ(watch.Count("DEBUG: all adaptors:"), 1);
  EXPECT_TRUE(components.empty());
}

// RunGraphicsPhase turns the benchmarks' result or exception into one completion line. A nonzero
// result or any exception sets clientCrashed, and no case clears a crash that was already set.
TEST(GraphicsPhase, CompletionLinesAndTheCrashFlag) {
  struct Case {
    const char* name;
    bool crashedBefore;
    std::function<int(Tree&)> benchmarks;
    LogEntry line;
    bool crashedAfter;
  };
  const Case cases[] = {
      {"a clean phase",
       false,
       [](Tree&) { return 0; },
       {"B ", "INFO: Completed GPU benchmarks"},
       false},
      {"a clean phase keeps an earlier crash",
       true,
       [](Tree&) { return 0; },
       {"B ", "INFO: Completed GPU benchmarks"},
       true},
      {"a statistics run without answer",
       false,
       [](Tree&) { return 1; },
       {"S ", "INFO: Completed GPU benchmarks with GPUStats crash"},
       true},
      {"a standard exception",
       false,
       [](Tree& components) -> int {
         components.push_back(Tree::value_type("", Tree("kept")));
         throw std::runtime_error("bad member");
       },
       {"B ", "ERROR: GPU benchmark error: bad member"},
       true},
      {"a JSON type error loses the library's head",
       false,
       [](Tree&) -> int { return int(nlohmann::json(5).get<std::string>().size()); },
       {"B ", "ERROR: GPU benchmark error: type must be string, but is number"},
       true},
      {"any other exception",
       false,
       [](Tree&) -> int { throw 7; },
       {"B ", "ERROR: GPU benchmark fatal error"},
       true},
  };
  // Each case starts from its own RunState and watch, so its crash flag and its single log line
  // are its own.
  for (const Case& c : cases) {
    RunState run;
    run.clientCrashed = c.crashedBefore;
    OutputWatch watch(OutputWatch::kConsoleCaptured);
    RunGraphicsPhase(run, c.benchmarks);
    EXPECT_EQ(watch.Log(), std::vector<LogEntry>{c.line}) << c.name;
    EXPECT_EQ(run.clientCrashed, c.crashedAfter) << c.name;
  }
}

}  // namespace
