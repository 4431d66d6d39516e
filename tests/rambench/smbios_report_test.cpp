// The memory configuration from crafted SMBIOS tables, and the walk over truncated or broken ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/child_answer.h"
#include "rambench/ram_configuration.h"
#include "rambench/smbios_parser.h"
#include "tests/support/process_runner.h"

namespace {
using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The facts the tests write into one type-17 structure. length is the size of its formatted area,
// and Put8 and Put16 leave out any field that would end past it.
struct Module {
  uint8_t length;  // of the formatted area
  uint16_t sizeMb;
  uint8_t formFactor;
  uint8_t memoryType;
  uint16_t speed;
  std::string maker;  // string 1 (empty: no string)
  std::string part;   // string 2
  uint16_t clock;
};

// Writes value little-endian, low byte first. A field whose two bytes do not both fit is skipped
// whole, so with length 27 the speed at 0x15 lands while the clock at 0x20 does not.
void Put16(Bytes& bytes, size_t offset, uint16_t value) {
  if (offset + 2 > bytes.size()) return;
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Same rule for one byte: nothing is written at or past the end.
void Put8(Bytes& bytes, size_t offset, uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
}

// Strings one after another, each zero-terminated, then the set's extra zero (two zeros if none).
void AppendStrings(Bytes& bytes, const std::vector<std::string>& strings) {
  // Empty strings are skipped, so they get no number: {"", "x"} gives 'x', 0, 0, and no strings at
  // all gives 0, 0.
  bool any = false;
  for (const std::string& text : strings) {
    if (text.empty()) continue;
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    any = true;
  }
  bytes.push_back(0);
  if (!any) bytes.push_back(0);
}

// A type-17 structure: the fields that fit in the module's length, and its strings.
Bytes MemoryDevice(const Module& m) {
  // Zero-filled to the length, so any field not set reads 0. Byte 0 is the type, byte 1 the
  // length, and the handle at bytes 2 and 3 stays 0.
  Bytes bytes(m.length, 0);
  bytes[0] = 17;
  bytes[1] = m.length;
  Put16(bytes, 0x0C, m.sizeMb);
  Put8(bytes, 0x0E, m.formFactor);
  Put8(bytes, 0x12, m.memoryType);
  Put16(bytes, 0x15, m.speed);
  // String numbers start at 1 and count only the strings that AppendStrings keeps: with no maker
  // the part number is string 1, and 0 means no string.
  uint8_t next = 1;
  Put8(bytes, 0x17, m.maker.empty() ? 0 : next++);
  Put8(bytes, 0x1A, m.part.empty() ? 0 : next++);
  Put16(bytes, 0x20, m.clock);
  AppendStrings(bytes, {m.maker, m.part});
  return bytes;
}

// A 4-byte formatted area (type, length 4, handle 0) followed by one string, or by the lone double
// zero when text is empty.
Bytes OtherStructure(uint8_t type, const std::string& text) {
  Bytes bytes = {type, 4, 0, 0};
  AppendStrings(bytes, {text});
  return bytes;
}

// An 8-byte header: a zero byte, the major and minor version, another zero byte, then the data
// length as 32 bits little-endian. The structures follow back to back. One kDdr4 gives 54 bytes of
// data: 40 formatted, 7 for "MakerA", 6 for "PN-1 " and the set's last zero.
Bytes Table(uint8_t major, uint8_t minor, const std::vector<Bytes>& structures) {
  Bytes data;
  for (const Bytes& s : structures) data.insert(data.end(), s.begin(), s.end());
  Bytes table = {0, major, minor, 0};
  uint32_t length = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(length >> (8 * i)));
  table.insert(table.end(), data.begin(), data.end());
  return table;
}

// What one report gives: the componentInfo members flattened in order, and the printed output as
// lines.
struct Report {
  Entries entries;
  std::vector<std::string> lines;
};

// get<std::string> throws for any value that is not a string, so every componentInfo value must be
// text. When the report fills no componentInfo, as for version 2.0 or a header too short, entries
// stays empty.
Report RunReport(const Bytes& table) {
  nlohmann::json result;
  std::ostringstream out;
  ReportRamConfiguration(table.data(), table.size(), result, out);
  Report report;
  if (result.contains("componentInfo")) {
    for (const auto& entry : result["componentInfo"]) {
      for (const auto& member : entry.items()) {
        report.entries.emplace_back(member.key(), member.value().get<std::string>());
      }
    }
  }
  report.lines = SplitLines(out.str());
  return report;
}

// Length 0x28 holds every field the tests set, up to the clock at 0x20 and the extended size at
// 0x1C. Form factor 9 shows as DIMM and type 26 as DDR4. The part number's trailing blank is
// dropped in the report, which shows "MakerA PN-1".
const Module kDdr4 = {0x28, 8192, 9, 26, 2400, "MakerA", "PN-1 ", 2133};
// Size 0 marks an empty slot: it adds to ramModulesTotal but not to ramModulesUsed, and none of
// its facts are listed.
const Module kEmptySlot = {0x28, 0, 2, 2, 0, "", "", 0};

struct ReportCase {
  const char* name;
  Bytes table;
  Entries entries;
  std::vector<std::string> lines;
};

// Each With helper takes its Module by value, so kDdr4 and the other constants stay unchanged.
Module WithSize(Module m, uint16_t size) {
  m.sizeMb = size;
  return m;
}

Module WithLength(Module m, uint8_t length) {
  m.length = length;
  return m;
}

Module WithSpeed(Module m, uint16_t speed) {
  m.speed = speed;
  return m;
}

Module WithType(Module m, uint8_t type) {
  m.memoryType = type;
  return m;
}

// A 40-byte module reads as version 2.8, and this warning comes once for each readable module
// whose version differs from the table's.
const std::string kModuleVersion28 = "S: WARN: different memory module specific smbios version: 2.8";

// familyGroup comes first, then the keys in alphabetical order. Equal modules collapse to one
// value, as "8192" for two, while differing ones list every populated module joined by ", ". In
// the third case the 26-byte module holds speed 2133 in its bytes, yet version 2.1 reads neither
// speed nor model; no module holds the clock at 0x20, so ramConfClocks is missing. The 20-byte
// module is named 14h in its warning, and 1536 MB is 1.5 GB.
const ReportCase reportCases[] = {
    {"two equal DDR4 modules",
     Table(3, 2, {OtherStructure(0, "BIOS"), MemoryDevice(kDdr4), MemoryDevice(kDdr4),
                  OtherStructure(127, "")}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "MakerA PN-1"},
      {"ramConfClocks", "2133"},
      {"ramFormFactors", "DIMM"},
      {"ramModulesTotal", "2"},
      {"ramModulesUsed", "2"},
      {"ramSMBTotalGB", "16"},
      {"ramSizes", "8192"},
      {"ramSpeeds", "2400"},
      {"ramSticksAllSame", "true"},
      {"ramTypes", "DDR4"}},
     {"S: DEBUG: master smbios version: 3.2", kModuleVersion28, kModuleVersion28}},
    {"four slots, two of them populated with different sizes",
     Table(2, 8, {MemoryDevice(kDdr4), MemoryDevice(kEmptySlot), MemoryDevice(WithSize(kDdr4, 4096)),
                  MemoryDevice(kEmptySlot)}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "MakerA PN-1, MakerA PN-1"},
      {"ramConfClocks", "2133, 2133"},
      {"ramFormFactors", "DIMM, DIMM"},
      {"ramModulesTotal", "4"},
      {"ramModulesUsed", "2"},
      {"ramSMBTotalGB", "12"},
      {"ramSizes", "8192, 4096"},
      {"ramSpeeds", "2400, 2400"},
      {"ramSticksAllSame", "false"},
      {"ramTypes", "DDR4, DDR4"}},
     {"S: DEBUG: master smbios version: 2.8"}},
    {"version by length: 27 has speed and model, 26 neither, 33 no clock",
     Table(2, 3, {MemoryDevice(WithLength(kDdr4, 27)),
                  MemoryDevice(WithSpeed(WithLength(kDdr4, 26), 2133)),
                  MemoryDevice(WithSpeed(WithLength(kDdr4, 33), 2666))}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "MakerA PN-1, MakerA PN-1"},
      {"ramFormFactors", "DIMM, DIMM, DIMM"},
      {"ramModulesTotal", "3"},
      {"ramModulesUsed", "3"},
      {"ramSMBTotalGB", "24"},
      {"ramSizes", "8192, 8192, 8192"},
      {"ramSpeeds", "2400, 2666"},
      {"ramSticksAllSame", "false"},
      {"ramTypes", "DDR4, DDR4, DDR4"}},
     {"S: DEBUG: master smbios version: 2.3",
      "S: WARN: different memory module specific smbios version: 2.1",
      "S: WARN: different memory module specific smbios version: 2.6"}},
    {"memory type 0x1F shows as hexadecimal, module without strings as na na",
     Table(2, 8, {MemoryDevice({0x28, 2048, 0x20, 0x1F, 1600, "", "", 1600})}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "na na"},
      {"ramConfClocks", "1600"},
      {"ramFormFactors", "20h"},
      {"ramModulesTotal", "1"},
      {"ramModulesUsed", "1"},
      {"ramSMBTotalGB", "2"},
      {"ramSizes", "2048"},
      {"ramSpeeds", "1600"},
      {"ramSticksAllSame", "true"},
      {"ramTypes", "1Fh"}},
     {"S: DEBUG: master smbios version: 2.8"}},
    {"master version 2.0 is not processed",
     Table(2, 0, {MemoryDevice(kDdr4)}),
     {},
     {"B: WARN: Unable to process RAM configuration 2"}},
    {"a table without memory devices",
     Table(2, 4, {OtherStructure(0, "BIOS"), OtherStructure(1, "Wine"), OtherStructure(127, "")}),
     {{"familyGroup", "Memory Kit"},
      {"ramModulesTotal", "0"},
      {"ramModulesUsed", "0"},
      {"ramSMBTotalGB", "0"},
      {"ramSticksAllSame", "true"}},
     {"S: DEBUG: master smbios version: 2.4"}},
    {"a module shorter than 21 bytes counts neither as module nor as populated",
     Table(2, 8, {MemoryDevice(WithLength(kDdr4, 20)), MemoryDevice(WithType(kDdr4, 24))}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "MakerA PN-1"},
      {"ramConfClocks", "2133"},
      {"ramFormFactors", "DIMM"},
      {"ramModulesTotal", "1"},
      {"ramModulesUsed", "1"},
      {"ramSMBTotalGB", "8"},
      {"ramSizes", "8192"},
      {"ramSpeeds", "2400"},
      {"ramSticksAllSame", "true"},
      {"ramTypes", "DDR3"}},
     {"S: DEBUG: master smbios version: 2.8", "B: WARN: Unable to process RAM module 14h"}},
    {"a total that is not a whole number of GB",
     Table(2, 8, {MemoryDevice(WithSize(kDdr4, 1536))}),
     {{"familyGroup", "Memory Kit"},
      {"phyModel", "MakerA PN-1"},
      {"ramConfClocks", "2133"},
      {"ramFormFactors", "DIMM"},
      {"ramModulesTotal", "1"},
      {"ramModulesUsed", "1"},
      {"ramSMBTotalGB", "1.5"},
      {"ramSizes", "1536"},
      {"ramSpeeds", "2400"},
      {"ramSticksAllSame", "true"},
      {"ramTypes", "DDR4"}},
     {"S: DEBUG: master smbios version: 2.8"}},
};

TEST(RamConfigurationReport, CraftedTables) {
  for (const ReportCase& c : reportCases) {
    SCOPED_TRACE(c.name);
    Report report = RunReport(c.table);
    EXPECT_EQ(report.entries, c.entries);
    EXPECT_EQ(report.lines, c.lines);
  }
}

// Builds a version 2.8 table and maps entries by key; a key the report left out reads as ""
// through operator[].
std::map<std::string, std::string> ReportOf(const std::vector<Bytes>& devices) {
  std::map<std::string, std::string> report;
  for (const auto& entry : RunReport(Table(2, 8, devices)).entries) report[entry.first] = entry.second;
  return report;
}

// Every memory type code with a name, as a module's type, and codes without one, which show as
// their code in hexadecimal.
TEST(RamConfigurationReport, MemoryTypeNamesOfEveryCode) {
  struct Case {
    uint8_t code;
    const char* ramTypes;
  } const cases[] = {
      {0x00, "0h"},  // before the first name
      {0x01, "Other"},
      {0x02, "Unknown"},
      {0x03, "DRAM"},
      {0x04, "EDRAM"},
      {0x05, "VRAM"},
      {0x06, "SRAM"},
      {0x07, "RAM"},
      {0x08, "ROM"},
      {0x09, "FLASH"},
      {0x0A, "EEPROM"},
      {0x0B, "FEPROM"},
      {0x0C, "EPROM"},
      {0x0D, "CDRAM"},
      {0x0E, "3DRAM"},
      {0x0F, "SDRAM"},
      {0x10, "SGRAM"},
      {0x11, "RDRAM"},
      {0x12, "DDR"},
      {0x13, "DDR2"},
      {0x14, "DDR2 FB-DIMM"},
      {0x15, "15h Reserved"},
      {0x16, "16h Reserved"},
      {0x17, "17h Reserved"},
      {0x18, "DDR3"},
      {0x19, "FBD2"},
      {0x1A, "DDR4"},
      {0x1B, "LPDDR"},
      {0x1C, "LPDDR2"},
      {0x1D, "LPDDR3"},
      {0x1E, "LPDDR4"},
      {0x1F, "1Fh"},  // the first code past the table
      {0x22, "22h"},  // DDR5, newer than the table
      {0xFF, "FFh"},
  };
  for (const Case& c : cases) {
    // Each code goes into one otherwise-kDdr4 module, so ramTypes holds that single name.
    EXPECT_EQ(ReportOf({MemoryDevice(WithType(kDdr4, c.code))})["ramTypes"], c.ramTypes)
        << "code " << int(c.code);
  }
}

// The Size field's codes: 0x7FFF hands over to the Extended Size at 0x1C (MB, bit 31 reserved)
// when the formatted area holds it, bit 15 counts KB, 0xFFFF is a module of unknown size and 0 an
// empty slot. A size that is not known is listed as Unknown and adds nothing to the total.
Bytes WithExtendedSize(Bytes device, uint32_t mb) {
  // Only the bytes inside the formatted area: a short one keeps its strings.
  for (size_t i = 0; i < 4 && 0x1C + i < device[1]; ++i) {
    // With length 0x1F only i = 0 to 2 pass, so three bytes land and the byte at 0x1F stays the
    // first byte of the maker string.
    device[0x1C + i] = static_cast<uint8_t>(mb >> (8 * i));
  }
  return device;
}

Module WithMaker(Module m, const std::string& maker) {
  m.maker = maker;
  return m;
}

Module WithPart(Module m, const std::string& part) {
  m.part = part;
  return m;
}

Module WithFormFactor(Module m, uint8_t formFactor) {
  m.formFactor = formFactor;
  return m;
}

Module WithClock(Module m, uint16_t clock) {
  m.clock = clock;
  return m;
}

// Modules are the same only when they agree in size, form factor, type, speed, model (maker and
// part number) and configured clock. Each fact is also told apart in the last of three modules,
// so that a rule that stops at the first two shows.
TEST(RamConfigurationReport, SticksAreAllSameOnlyWhenEveryFactAgrees) {
  struct Case {
    const char* name;
    Module other;  // after one kDdr4, and after two
    const char* allSame;
  } const cases[] = {
      {"all facts equal", kDdr4, "true"},
      {"size", WithSize(kDdr4, 4096), "false"},
      {"form factor: SODIMM", WithFormFactor(kDdr4, 13), "false"},
      {"type: DDR3", WithType(kDdr4, 24), "false"},
      {"speed", WithSpeed(kDdr4, 2666), "false"},
      {"maker", WithMaker(kDdr4, "MakerB"), "false"},
      {"part number", WithPart(kDdr4, "PN-2"), "false"},
      {"a part number without the trailing blank is the same model", WithPart(kDdr4, "PN-1"), "true"},
      {"configured clock", WithClock(kDdr4, 2400), "false"},
  };
  const Bytes first = MemoryDevice(kDdr4);
  for (const Case& c : cases) {
    const Bytes other = MemoryDevice(c.other);
    EXPECT_EQ(ReportOf({first, other})["ramSticksAllSame"], c.allSame) << c.name;
    EXPECT_EQ(ReportOf({first, first, other})["ramSticksAllSame"], c.allSame)
        << c.name << ", third of three";
  }
}

// Size 0x7FFF hands over to an extended size of 32768 MB, which is 32 GB.
const Bytes kExtended32Gb = WithExtendedSize(MemoryDevice(WithSize(kDdr4, 0x7FFF)), 32768);

struct SizeCase {
  const char* name;
  std::vector<Bytes> devices;
  std::string sizes;  // ramSizes; empty: no such key
  std::string totalGb;
  std::string used;
  std::string total;
};

// 0x8200 sets bit 15 with 0x200, which is 512 KB or 0.5 MB, and 0.5 / 1024 GB prints as
// 0.000488281. 0x7FFE is 32766 MB, 31.998046875 GB, printed to six significant digits as 31.998.
// 0x80008000 drops bit 31 to 0x8000, which is 32768 MB. 64 + 32 + 16 GB make 112, with the empty
// slot counted only in the total.
const SizeCase sizeCases[] = {
    {"two equal 32 GB modules through the extended size", {kExtended32Gb, kExtended32Gb},
     "32768", "64", "2", "2"},
    {"two 32 GB modules of different makers list both",
     {kExtended32Gb, WithExtendedSize(MemoryDevice(WithMaker(WithSize(kDdr4, 0x7FFF), "MakerB")), 32768)},
     "32768, 32768", "64", "2", "2"},
    {"64 GB, 32 GB, an empty slot and a plain 16-bit size",
     {WithExtendedSize(MemoryDevice(WithSize(kDdr4, 0x7FFF)), 65536), kExtended32Gb,
      MemoryDevice(kEmptySlot), MemoryDevice(WithSize(kDdr4, 16384))},
     "65536, 32768, 16384", "112", "3", "4"},
    {"bit 31 of the extended size is reserved",
     {WithExtendedSize(MemoryDevice(WithSize(kDdr4, 0x7FFF)), 0x80008000u)}, "32768", "32", "1", "1"},
    {"bit 15 counts KB: 512 KB", {MemoryDevice(WithSize(kDdr4, 0x8200))}, "0.5", "0.000488281",
     "1", "1"},
    {"bit 15 counts KB: 1024 KB is a whole MB", {MemoryDevice(WithSize(kDdr4, 0x8400))}, "1",
     "0.000976562", "1", "1"},
    {"bit 15 with no KB is not a size", {MemoryDevice(WithSize(kDdr4, 0x8000))}, "Unknown", "0", "1",
     "1"},
    {"0xFFFF beside 8192: populated, size unknown",
     {MemoryDevice(WithSize(kDdr4, 0xFFFF)), MemoryDevice(kDdr4)}, "Unknown, 8192", "8", "2", "2"},
    {"0x7FFF in a formatted area without the whole extended size",
     {WithExtendedSize(MemoryDevice(WithSize(WithLength(kDdr4, 0x1F), 0x7FFF)), 32768)}, "Unknown",
     "0", "1", "1"},
    {"0x7FFF with an extended size of 0", {WithExtendedSize(MemoryDevice(WithSize(kDdr4, 0x7FFF)), 0)},
     "Unknown", "0", "1", "1"},
    {"an empty slot alone", {MemoryDevice(kEmptySlot)}, "", "0", "0", "1"},
    {"a plain 16-bit size, the largest below the codes", {MemoryDevice(WithSize(kDdr4, 0x7FFE))},
     "32766", "31.998", "1", "1"},
};

// Uses a version 3.2 table, unlike ReportOf's 2.8.
TEST(RamConfigurationReport, SizeCodesOfTheMemoryDevice) {
  for (const SizeCase& c : sizeCases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> report;
    for (const auto& entry : RunReport(Table(3, 2, c.devices)).entries) report[entry.first] = entry.second;
    // count is checked first, so a missing ramSizes gives "", the value the cases use for no key.
    EXPECT_EQ(report.count("ramSizes") ? report["ramSizes"] : "", c.sizes);
    EXPECT_EQ(report["ramSMBTotalGB"], c.totalGb);
    EXPECT_EQ(report["ramModulesUsed"], c.used);
    EXPECT_EQ(report["ramModulesTotal"], c.total);
  }
}

// A maker and a part number as some firmware stores them, in Latin-1 and padded with 0xFF: the
// report keeps their bytes and the answer line still comes, with them as Latin-1 characters.
TEST(RamConfigurationReport, FirmwareStringsThatAreNotUtf8ReachTheAnswerLine) {
  // 0xE9 is é in Latin-1 and 0xFF is ÿ. The 0xFF padding is kept; it is not trimmed the way a
  // trailing blank is.
  const Bytes table = Table(3, 2, {MemoryDevice(WithMaker(WithPart(kDdr4, "PN-1\xFF\xFF\xFF"), "Maker\xE9"))});
  nlohmann::json result;
  std::ostringstream report;
  ReportRamConfiguration(table.data(), table.size(), result, report);
  std::ostringstream out;
  // nlohmann's dump throws on invalid UTF-8 by default, so this checks that the line is still
  // written.
  ASSERT_NO_THROW(PrintResultLine(result, out));
  const std::vector<std::string> lines = SplitLines(out.str());
  ASSERT_EQ(lines.size(), 1u);
  // rfind at 0 tests for a prefix: componentInfo must be the first key and familyGroup its first
  // entry.
  EXPECT_EQ(lines[0].rfind("R: {\"componentInfo\":[{\"familyGroup\":\"Memory Kit\"},", 0), 0u) << lines[0];
  // Each Latin-1 byte becomes the two-byte UTF-8 form of the same code point: 0xE9 gives C3 A9 and
  // 0xFF gives C3 BF.
  EXPECT_NE(lines[0].find("{\"phyModel\":\"Maker\xC3\xA9 PN-1\xC3\xBF\xC3\xBF\xC3\xBF\"}"), std::string::npos)
      << lines[0];
  // Index 1 is phyModel because it follows familyGroup in alphabetical order.
  EXPECT_EQ(nlohmann::json::parse(lines[0].substr(3))["componentInfo"][1]["phyModel"],
            "Maker\xC3\xA9 PN-1\xC3\xBF\xC3\xBF\xC3\xBF");
}

// Tables whose end comes too early: the walk stops at the first structure that does not fit and
// keeps the complete ones before it.
struct BrokenCase {
  const char* name;
  Bytes table;      // header and data, possibly cut
  size_t modules;   // complete type-17 structures before the fault
};

// Keeps the first keep bytes without touching the header length.
Bytes Cut(Bytes table, size_t keep) {
  table.resize(keep);
  return table;
}

// Overwrites the 32-bit length at bytes 4 to 7 and leaves the data as it is.
Bytes WithHeaderLength(Bytes table, uint32_t length) {
  for (int i = 0; i < 4; ++i) table[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return table;
}

// The header length is set to the new data size, so the only fault lies inside tail.
Bytes Append(Bytes table, const Bytes& tail) {
  table.insert(table.end(), tail.begin(), tail.end());
  return WithHeaderLength(table, static_cast<uint32_t>(table.size() - 8));
}

const Bytes kOneModule = Table(2, 8, {MemoryDevice(kDdr4)});
const Bytes kTwoModules = Table(2, 8, {MemoryDevice(kDdr4), MemoryDevice(kDdr4)});
// kDdr4's structure is 54 bytes. kModuleBytes - 1 drops the set's final zero, and kModuleBytes - 2
// also drops the zero after "PN-1 ".
const size_t kModuleBytes = MemoryDevice(kDdr4).size();

// Cutting at 8 + kModuleBytes + 10 keeps the header, the first module and 10 bytes of the second.
// The 0xFF length claims 255 bytes where only 7 follow, and the type-1 structure ends in "cd" with
// no zero. A length of 0 is below the 4-byte structure header. The header alone still yields
// familyGroup with 0 modules.
const BrokenCase brokenCases[] = {
    {"the header claims more data than the buffer holds",
     WithHeaderLength(kOneModule, 100000), 1},
    {"the second structure's formatted area is cut",
     WithHeaderLength(Cut(kTwoModules, 8 + kModuleBytes + 10), 10000), 1},
    {"a length byte that runs past the end", Append(kOneModule, {17, 0xFF, 0, 0, 1, 2, 3}), 1},
    {"a string set without its double zero",
     Append(kOneModule, Cut(MemoryDevice(kDdr4), kModuleBytes - 1)), 1},
    {"a string without its zero",
     Append(kOneModule, Cut(MemoryDevice(kDdr4), kModuleBytes - 2)), 1},
    {"a string set cut right after the formatted area",
     Append(kOneModule, Cut(MemoryDevice(kDdr4), 0x28)), 1},
    {"a structure of another type cut in its strings",
     Append(kOneModule, {1, 4, 0, 0, 'a', 'b', 0, 'c', 'd'}), 1},
    {"a length byte smaller than the structure header", Append(kOneModule, {17, 0, 0, 0, 0, 0}), 1},
    {"a single stray byte after the last structure", Append(kOneModule, {17}), 1},
    {"the header alone", Table(2, 8, {}), 0},
};

TEST(RamConfigurationReport, BrokenTablesEndTheWalkCleanly) {
  for (const BrokenCase& c : brokenCases) {
    SCOPED_TRACE(c.name);
    // The exact size, so that a read past the end is past the buffer, not into spare capacity.
    Bytes table(c.table.begin(), c.table.end());
    table.shrink_to_fit();
    Report report = RunReport(table);
    ASSERT_FALSE(report.entries.empty());
    EXPECT_EQ(report.entries[0], (std::pair<std::string, std::string>("familyGroup", "Memory Kit")));
    std::string total;
    for (const auto& entry : report.entries) {
      if (entry.first == "ramModulesTotal") total = entry.second;
    }
    // ramModulesTotal counts only the complete type-17 structures before the fault; if the key is
    // missing, total stays empty and this fails.
    EXPECT_EQ(total, std::to_string(c.modules));
  }
}

TEST(RamConfigurationReport, BufferShorterThanItsHeaderIsAnError) {
  // Five bytes, short of the 8-byte header, give one error line and no componentInfo at all.
  Bytes table = {0, 3, 2, 0, 10};
  Report report = RunReport(table);
  EXPECT_TRUE(report.entries.empty());
  EXPECT_EQ(report.lines, std::vector<std::string>{"B: ERROR: Unable to determine RAM configuration"});
}

// smbios::parser walks bare structure data with no table header. String number 0 is an empty
// element of the split set, so string numbers index it directly. GetStructureString trims "PN-1 "
// to "PN-1" and gives "na" for 0 and for a number past the set.
TEST(SmbiosParser, RecordsEveryStructureWithItsStrings) {
  Bytes data = OtherStructure(1, "Wine");
  Bytes device = MemoryDevice(kDdr4);
  data.insert(data.end(), device.begin(), device.end());
  smbios::parser parser;
  parser.parse(data.data(), data.size());
  ASSERT_EQ(parser.structures().size(), 2u);
  EXPECT_EQ(parser.structures()[0].type(), 1);
  EXPECT_EQ(parser.structures()[1].type(), 17);
  std::vector<std::string> strings = SplitStringSet(parser.structures()[1]);
  EXPECT_EQ(strings, (std::vector<std::string>{"", "MakerA", "PN-1 "}));
  EXPECT_EQ(GetStructureString(strings, 2), "PN-1");
  EXPECT_EQ(GetStructureString(strings, 0), "na");
  EXPECT_EQ(GetStructureString(strings, 3), "na");
  // A second parse replaces the first one's structures.
  parser.parse(device.data(), device.size());
  EXPECT_EQ(parser.structures().size(), 1u);
}

TEST(RamConfigurationReport, HexAndModuleVersion) {
  // ToHexString writes uppercase digits without leading zeros and appends 'h'.
  EXPECT_EQ(ToHexString(0x1A), "1Ah");
  EXPECT_EQ(ToHexString(0x05), "5h");
  EXPECT_EQ(ToHexString(0), "0h");
  struct Case { uint8_t length; float version; };
  // The lengths sit at the ends of each range: below 21 is 0.0, 21 to 26 is 2.1, 27 is 2.3, 28 to
  // 33 is 2.6, 34 to 39 is 2.7, and 40 and above is 2.8.
  const Case cases[] = {{20, 0.0f}, {21, 2.1f}, {26, 2.1f}, {27, 2.3f}, {28, 2.6f},
                        {33, 2.6f}, {34, 2.7f}, {39, 2.7f}, {40, 2.8f}, {0xFF, 2.8f}};
  for (const Case& c : cases) EXPECT_EQ(ModuleVersionFromLength(c.length), c.version) << int(c.length);
}
}  // namespace
