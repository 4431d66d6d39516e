/*
 * Checks how processor and memory rows from WMI queries are turned into the text fields of a
 * component and of system info, and how uptime and free memory are formatted. Each Apply function
 * takes a query status as its first argument: with 0 it reads the rows, and with 1 it logs an
 * error and leaves defaults. Messages are read back through OutputWatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sysinfo/collector_rules.h"
#include "tests/support/output_watch.h"

namespace {
WmiRow Processor(const std::string& name, const std::string& maxClock, const std::string& load) {
  // Only the name, clock and load vary between cases. The socket and processor id are fixed so the
  // expected maps can repeat them.
  return {{"Name", name},
          {"SocketDesignation", "CPU 1"},
          {"MaxClockSpeed", maxClock},
          {"ProcessorId", "BFEBFBFF000906EA"},
          {"LoadPercentage", load}};
}

TEST(ApplyProcessorRows, TakesTheFactsOfTheFirstProcessor) {
  struct Case {
    const char* name;
    std::vector<WmiRow> rows;
    std::string phyModel;
    std::string clock;
    std::string load;
  };
  const Case cases[] = {
      {"clock 3401 MHz", {Processor("  Core i7  \t", "3401", "7")}, "  Core i7", "3.401", "7"},
      {"clock 3400 MHz", {Processor("Core i7", "3400", "0")}, "Core i7", "3.4", "0"},
      {"a null load reads as 0", {Processor("Core i7", "3400", "")}, "Core i7", "3.4", "0"},
      {"a load above 100 is dropped",
       {Processor("Core i7", "3400", "101")},
       "Core i7",
       "3.4",
       "-1"},
      {"two packages",
       {Processor("Xeon ", "2000", "5"), Processor("Other", "1", "1")},
       "1st CPU: Xeon",
       "2",
       "5"},
  };
  for (const Case& c : cases) {
    TextMap componentInfo;
    TextMap systemInfo;
    ApplyProcessorRows(0, c.rows, componentInfo, systemInfo);
    EXPECT_EQ(componentInfo, (TextMap{{"familyGroup", "Processor"},
                                      {"phyModel", c.phyModel},
                                      {"socket", "CPU 1"},
                                      {"actualClockFreq", c.clock},
                                      {"cpuID", "BFEBFBFF000906EA"}}))
        << c.name;
    EXPECT_EQ(systemInfo, (TextMap{{"ambCPULoad", c.load}})) << c.name;
  }
}

TEST(ApplyProcessorRows, LogsAnOutOfRangeLoad) {
  OutputWatch log;
  TextMap componentInfo;
  TextMap systemInfo;
  ApplyProcessorRows(0, {Processor("Core i7", "3400", "101")}, componentInfo, systemInfo);
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"INFO: Processing CPU", "ERROR: Got WMI CPU Load of 101"}));
}

TEST(ApplyProcessorRows, AFailedQueryLeavesTheDefaults) {
  OutputWatch log;
  TextMap componentInfo;
  TextMap systemInfo;
  ApplyProcessorRows(1, {}, componentInfo, systemInfo);
  EXPECT_EQ(componentInfo, (TextMap{{"familyGroup", "Processor"},
                                    {"phyModel", ""},
                                    {"socket", ""},
                                    {"actualClockFreq", "0"},
                                    {"cpuID", ""}}));
  EXPECT_EQ(systemInfo, (TextMap{{"ambCPULoad", "-1"}}));
  // The failed query's error line is logged with no "INFO: Processing CPU" line before it.
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"ERROR during query Win32_Processor"});
}

TEST(ApplyMemoryRows, SumsTheModulesAndTakesTheFirstSpeed) {
  struct Case {
    const char* name;
    std::vector<WmiRow> rows;
    std::string total;
    std::string frequency;
  };
  // Two modules of 8589934592 bytes (8 GiB) each total 16. The speed comes only from the first
  // module: 2666 MHz is 2.666 GHz, which gives "2.7".
  const Case cases[] = {
      {"two 8 GiB modules at 2666 MHz",
       {{{"Capacity", "8589934592"}, {"Speed", "2666"}},
        {{"Capacity", "8589934592"}, {"Speed", "1"}}},
       "16",
       "2.7"},
      {"5200 MHz gives an empty frequency",
       {{{"Capacity", "4294967296"}, {"Speed", "5200"}}},
       "4",
       ""},
      {"a missing speed", {{{"Capacity", "1073741824"}, {"Speed", ""}}}, "1", "0"},
      {"no modules", {}, "0", "0"},
  };
  for (const Case& c : cases) {
    TextMap systemInfo;
    // An empty row list is passed with status 1, so "no modules" is also the failed-query path.
    ApplyMemoryRows(c.rows.empty() ? 1 : 0, c.rows, systemInfo);
    EXPECT_EQ(systemInfo, (TextMap{{"totalRamGB", c.total}, {"ramFrequency", c.frequency}}))
        << c.name;
  }
}

TEST(ApplyMemoryRows, LogsEachModuleAndAFailedQuery) {
  {
    OutputWatch log;
    TextMap systemInfo;
    ApplyMemoryRows(0, {{{"Capacity", "1"}, {"Speed", "1"}}, {{"Capacity", "1"}, {"Speed", "1"}}},
                    systemInfo);
    // The modules are numbered from 0 in the order of their rows.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"INFO: Processing Ram Stick 0",
                                                        "INFO: Processing Ram Stick 1"}));
  }
  OutputWatch log;
  TextMap systemInfo;
  ApplyMemoryRows(1, {}, systemInfo);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"ERROR during query Win32_PhysicalMemory"});
}

TEST(CollectorConversions, UpTimeInDaysToOneDecimal) {
  constexpr double kHour = 60.0 * 60 * 1000;
  struct Case {
    const char* name;
    double milliseconds;
    const char* days;
  } const cases[] = {
      {"just booted", 0, "0"},
      {"one hour rounds down to 0", kHour, "0"},
      {"two hours round up to 0.1", 2 * kHour, "0.1"},
      {"six hours: a quarter day, the half rounds up", 6 * kHour, "0.3"},
      {"one day, without a decimal", 24 * kHour, "1"},
      {"36 hours", 36 * kHour, "1.5"},
      {"2 days 3 hours: 2.125", 51 * kHour, "2.1"},
      {"400 days 2 hours", (400 * 24 + 2) * kHour, "400.1"},
      {"1000 days 23 hours round to a whole 1001", (1000 * 24 + 23) * kHour, "1001"},
      {"12345 days 17 hours: six significant digits", (12345 * 24 + 17) * kHour, "12345.7"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpTimeDaysText(c.milliseconds), c.days) << c.name;
}

TEST(CollectorConversions, GigabytesToOneDecimal) {
  EXPECT_EQ(FreeRamText(0), "0");
  // 3 << 29 bytes is 1.5 GiB.
  EXPECT_EQ(FreeRamText(uint64_t{3} << 29), "1.5");
  EXPECT_EQ(FreeRamText(uint64_t{5} << 40), "5120");  // above 4 GiB the count stays exact
}
}  // namespace
