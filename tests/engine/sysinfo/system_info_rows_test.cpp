// The collection on crafted WMI rows and a set clock: which fact lands under which key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sysinfo/system_info.h"
#include "tests/support/crafted_wmi.h"

namespace {
// Every property answers with its own class and name, so a swapped property shows by its value.
WmiRow NamedRow(const std::string& className, std::initializer_list<const char*> properties) {
  WmiRow row;
  // Each value is the class and property joined by a dot, such as Win32_BaseBoard.Product, so a
  // fact stored under the wrong key fails with a value that names the property it came from.
  for (const char* property : properties) row[property] = className + "." + property;
  return row;
}

struct CollectedFromRows : testing::Test {
  void SetUp() override {
    crafted.result = 1;  // anything else asked for matches nothing
    // Answers are keyed by the exact query text, so a query whose property list or order differs
    // gets no rows. The processor, memory and SMBIOS rows carry numbers instead, to check the
    // arithmetic: the two capacities sum to 12884901888 bytes, which is 12 GB, and major 3 with
    // minor 4 makes 3.4.
    crafted.answers = {
        {"select Name,SocketDesignation,MaxClockSpeed,ProcessorId,LoadPercentage from "
         "Win32_Processor",
         {{{"Name", "Crafted CPU  "},
           {"SocketDesignation", "Win32_Processor.SocketDesignation"},
           {"MaxClockSpeed", "3401"},
           {"ProcessorId", "Win32_Processor.ProcessorId"},
           {"LoadPercentage", "12"}}}},
        {"select Capacity,Speed from Win32_PhysicalMemory",
         {{{"Capacity", "8589934592"}, {"Speed", "2666"}},
          {{"Capacity", "4294967296"}, {"Speed", "1600"}}}},
        {"select Manufacturer,Model from Win32_ComputerSystem",
         {NamedRow("Win32_ComputerSystem", {"Manufacturer", "Model"})}},
        {"select CSDVersion,Caption,SystemDrive,Version from Win32_OperatingSystem",
         {NamedRow("Win32_OperatingSystem", {"CSDVersion", "Caption", "SystemDrive", "Version"})}},
        {"select Manufacturer,Product,SerialNumber from Win32_BaseBoard",
         {NamedRow("Win32_BaseBoard", {"Manufacturer", "Product", "SerialNumber"})}},
        {"select AdapterCompatibility,Caption,VideoModeDescription from Win32_VideoController",
         {NamedRow("Win32_VideoController",
                   {"AdapterCompatibility", "Caption", "VideoModeDescription"})}},
        {"select Name,ReleaseDate,SMBIOSBIOSVersion,SMBIOSMajorVersion,SMBIOSMinorVersion,Version "
         "from Win32_BIOS",
         {{{"Name", "Win32_BIOS.Name"},
           {"ReleaseDate", "Win32_BIOS.ReleaseDate"},
           {"SMBIOSBIOSVersion", "Win32_BIOS.SMBIOSBIOSVersion"},
           {"SMBIOSMajorVersion", "3"},
           {"SMBIOSMinorVersion", "4"},
           {"Version", "Win32_BIOS.Version"}}}},
    };
    // The collection's console lines are captured only to keep them out of the test's output;
    // nothing here checks them.
    testing::internal::CaptureStdout();
    // The query seam replaces WMI and the lambda replaces the milliseconds-since-boot clock:
    // 129600000 ms divided by 86400000 ms per day gives 1.5.
    info.GatherCpuAndSystemInfo(crafted.Query(), [] { return 36 * 3600 * 1000.0; });  // 1.5 days
    testing::internal::GetCapturedStdout();
  }
  // Records each query text it is asked, in order, which the ordering test reads back.
  FakeRowQuery crafted;
  SystemInfo info;
};
}  // namespace

// The expected ramFrequency of 2.7 matches the 2666 stick rounded to one decimal, and neither the
// 1600 stick nor their mean of 2133. totalRamGB and ambCPULoad both read 12 but from different
// rows: the memory capacities and a LoadPercentage of 12.
TEST_F(CollectedFromRows, EachClassPropertyLandsUnderItsKey) {
  struct Case {
    const char* key;
    const char* value;
  } const cases[] = {
      {"compSysManu", "Win32_ComputerSystem.Manufacturer"},
      {"compSysModel", "Win32_ComputerSystem.Model"},
      {"osName", "Win32_OperatingSystem.Caption"},
      {"osspName", "Win32_OperatingSystem.CSDVersion"},
      {"osVersion", "Win32_OperatingSystem.Version"},
      {"mbManu", "Win32_BaseBoard.Manufacturer"},
      {"mbModel", "Win32_BaseBoard.Product"},
      {"mbSerial", "Win32_BaseBoard.SerialNumber"},
      {"gfxModel", "Win32_VideoController.Caption"},
      {"gfxManu", "Win32_VideoController.AdapterCompatibility"},
      {"gfxDesc", "Win32_VideoController.VideoModeDescription"},
      {"bioName", "Win32_BIOS.Name"},
      {"bioVersion", "Win32_BIOS.Version"},
      {"bioRelDate", "Win32_BIOS.ReleaseDate"},
      {"smbiosFirmware", "Win32_BIOS.SMBIOSBIOSVersion"},
      {"smbiosVersion", "3.4"},
      {"ambCPULoad", "12"},
      {"totalRamGB", "12"},
      {"ramFrequency", "2.7"},
      {"sysUpTimeDays", "1.5"},  // from the given clock, whatever this host's uptime
  };
  // ASSERT ends the test on a missing key, so the at() that follows never throws.
  for (const Case& c : cases) {
    ASSERT_EQ(info.systemInfo.count(c.key), 1u) << c.key;
    EXPECT_EQ(info.systemInfo.at(c.key), c.value) << c.key;
  }
  // The system drive is kept in its own field rather than in systemInfo, so it is checked apart
  // from the key table.
  EXPECT_EQ(info.systemDrive, "Win32_OperatingSystem.SystemDrive");
}

TEST_F(CollectedFromRows, ProcessorRowFeedsTheComponentInfo) {
  const auto& cpu = info.componentInfo;
  EXPECT_EQ(cpu.at("familyGroup"), "Processor");
  // The crafted name ends in two spaces, so this checks that trailing blanks are cut.
  EXPECT_EQ(cpu.at("phyModel"), "Crafted CPU");
  EXPECT_EQ(cpu.at("socket"), "Win32_Processor.SocketDesignation");
  // MaxClockSpeed 3401 shows as 3.401, the value divided by 1000.
  EXPECT_EQ(cpu.at("actualClockFreq"), "3.401");
  EXPECT_EQ(cpu.at("cpuID"), "Win32_Processor.ProcessorId");
}

TEST_F(CollectedFromRows, EveryQueryGoesThroughTheGivenSeamInOrder) {
  std::vector<std::string> classes;
  for (const auto& asked : crafted.asked) {
    // Each query ends in "from" and the class, so the text after the last space is the class name.
    classes.push_back(asked.first.substr(asked.first.rfind(' ') + 1));
  }
  const std::vector<std::string> expected = {
      "Win32_Processor",       "Win32_PhysicalMemory",  "Win32_ComputerSystem",
      "Win32_OperatingSystem", "Win32_BaseBoard",       "Win32_VideoController",
      "Win32_BIOS"};
  // Matching the whole vector also proves that no query beyond these seven was made, for example
  // none for disks.
  EXPECT_EQ(classes, expected);
}
