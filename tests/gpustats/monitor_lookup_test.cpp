// findMonitorInfo on a display configuration of the test's own, and on the one Wine reports for
// the test display.
#include "gpustats/monitor_lookup.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/wine_display.h"

namespace {
// The adapters differ for source and target, so a request with the wrong one is caught.
constexpr DWORD kSourceAdapter = 7;
constexpr DWORD kTargetAdapter = 9;

// One active path of the fake configuration: source answers the source-name request, the other
// text and numbers answer the target-name request, and a status other than ERROR_SUCCESS fails
// that request with it before anything is copied.
struct FakePath {
  std::wstring source;  // GDI name
  // Copied into monitorFriendlyDeviceName, at most 64 wide characters.
  std::wstring name;
  // Copied into monitorDevicePath, at most 128 wide characters; its 7 characters from offset 12
  // become monHWPathKey, as the cases show.
  std::wstring devicePath;
  // A manufacturer id of 0 leaves the monHWMFID member out of the answer.
  UINT16 mfid = 0;
  UINT16 pcid = 0;
  LONG sourceStatus = ERROR_SUCCESS;
  LONG targetStatus = ERROR_SUCCESS;
};

// Source and target ids count from 1, so a path the query did not fill asks for id 0 and fails.
struct FakeDisplayConfig {
  // The path at index i carries source and target id i + 1.
  std::vector<FakePath> paths;
  // Returned after the counts are written, so a failing size query still reports its count, as in
  // "arrsize 1".
  LONG sizesStatus = ERROR_SUCCESS;
  // Returned before any path is filled or any count changed.
  LONG queryStatus = ERROR_SUCCESS;
  long long sizesPaths = -1;  // paths the size query reports; -1: all of them
  long long queryPaths = -1;  // paths the query reports; -1: all of them

  // Serves both sides: the header must name that side's adapter and an id from 1 to paths.size();
  // id 2, for example, gives paths[1].
  const FakePath* Find(const DISPLAYCONFIG_DEVICE_INFO_HEADER& header, DWORD adapter) const {
    if (header.adapterId.LowPart != adapter || header.id == 0 || header.id > paths.size()) {
      return nullptr;
    }
    return &paths[header.id - 1];
  }

  // The lambdas capture this, so the config must outlive every call made through them.
  DisplayConfigCalls Calls() const {
    DisplayConfigCalls calls;
    // Any flag but QDC_ONLY_ACTIVE_PATHS is refused. The mode count is twice the path count in
    // UINT32, so 0xFFFFFFFF paths give 4294967294 modes, the number in the failure line.
    calls.getBufferSizes = [this](UINT32 flags, UINT32* pathCount, UINT32* modeCount) {
      if (flags != QDC_ONLY_ACTIVE_PATHS) return LONG(ERROR_INVALID_PARAMETER);
      *pathCount = static_cast<UINT32>(sizesPaths < 0 ? paths.size() : sizesPaths);
      *modeCount = 2 * *pathCount;
      return sizesStatus;
    };
    // Fills at most as many entries as are reported, the array holds and paths exist, then sets
    // *pathCount to the reported count even when it exceeds the array.
    calls.queryConfig = [this](UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* pathArray,
                               UINT32* modeCount, DISPLAYCONFIG_MODE_INFO* modeArray) {
      if (flags != QDC_ONLY_ACTIVE_PATHS) return LONG(ERROR_INVALID_PARAMETER);
      if (queryStatus != ERROR_SUCCESS) return queryStatus;
      const UINT32 reported = static_cast<UINT32>(queryPaths < 0 ? paths.size() : queryPaths);
      for (UINT32 i = 0; i < reported && i < *pathCount && i < paths.size(); ++i) {
        // Source and target get different adapters, so the lookup must copy each side's own
        // adapter into its request.
        pathArray[i].sourceInfo.adapterId.LowPart = kSourceAdapter;
        pathArray[i].sourceInfo.id = i + 1;
        pathArray[i].targetInfo.adapterId.LowPart = kTargetAdapter;
        pathArray[i].targetInfo.id = i + 1;
      }
      *pathCount = reported;
      return LONG(ERROR_SUCCESS);
    };
    // Dispatches on both type and size: a request of the right type but the wrong size falls
    // through to ERROR_INVALID_PARAMETER.
    calls.getDeviceInfo = [this](DISPLAYCONFIG_DEVICE_INFO_HEADER* header) {
      if (header->type == DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME &&
          header->size == sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME)) {
        const FakePath* path = Find(*header, kSourceAdapter);
        if (path == nullptr) return LONG(ERROR_INVALID_PARAMETER);
        if (path->sourceStatus != ERROR_SUCCESS) return path->sourceStatus;
        auto* request = reinterpret_cast<DISPLAYCONFIG_SOURCE_DEVICE_NAME*>(header);
        // 32, 64 and 128 below are the capacities of the destination arrays; wcsncpy pads shorter
        // names with zeros.
        wcsncpy(request->viewGdiDeviceName, path->source.c_str(), 32);
        return LONG(ERROR_SUCCESS);
      }
      if (header->type == DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME &&
          header->size == sizeof(DISPLAYCONFIG_TARGET_DEVICE_NAME)) {
        const FakePath* path = Find(*header, kTargetAdapter);
        if (path == nullptr) return LONG(ERROR_INVALID_PARAMETER);
        if (path->targetStatus != ERROR_SUCCESS) return path->targetStatus;
        auto* request = reinterpret_cast<DISPLAYCONFIG_TARGET_DEVICE_NAME*>(header);
        request->edidManufactureId = path->mfid;
        request->edidProductCodeId = path->pcid;
        wcsncpy(request->monitorFriendlyDeviceName, path->name.c_str(), 64);
        wcsncpy(request->monitorDevicePath, path->devicePath.c_str(), 128);
        return LONG(ERROR_SUCCESS);
      }
      return LONG(ERROR_INVALID_PARAMETER);
    };
    return calls;
  }
};

// "\\?\DISPLAY#" is 12 characters, so the key is the 7 characters after it: "DEL4321".
const std::wstring kDellPath = L"\\\\?\\DISPLAY#DEL4321#5&1a2b3c&0&UID4353#{e6f07b5f-ee97-4a90}";
const FakePath kDell = {L"\\\\.\\DISPLAY1", L"DELL U2720Q", kDellPath, 4268, 16673};
// Its source is DISPLAY2, so it never matches a DISPLAY1 target.
const FakePath kSamsung = {L"\\\\.\\DISPLAY2", L"SAMSUNG", L"\\\\?\\DISPLAY#SAM0F9B#4&2b#{e6f0}",
                           19501, 3995};
// The mapped line gives the GDI name, friendly name, whole device path, and manufacturer and
// product ids in decimal.
const std::string kDellLine =
    "S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor(DELL U2720Q) PATH(\\\\?\\DISPLAY#DEL4321#5&1a2b3c"
    "&0&UID4353#{e6f07b5f-ee97-4a90}) MFID(4268) PCID(16673)\n";
// The product id shows in the line but not in the answer.
const nlohmann::json kDellAnswer = {
    {"monHWName", "DELL U2720Q"}, {"monHWPathKey", "DEL4321"}, {"monHWMFID", "4268"}};

FakePath With(FakePath path, LONG sourceStatus, LONG targetStatus) {
  path.sourceStatus = sourceStatus;
  path.targetStatus = targetStatus;
  return path;
}
// Every such path has source DISPLAY1 and product id 7, hence "PCID(7)" in its lines.
FakePath Monitor(const std::wstring& name, const std::wstring& devicePath, UINT16 mfid) {
  return {L"\\\\.\\DISPLAY1", name, devicePath, mfid, 7};
}
FakeDisplayConfig Config(std::vector<FakePath> paths) {
  FakeDisplayConfig config;
  config.paths = std::move(paths);
  return config;
}

TEST(MonitorLookup, FindsTheTargetsMonitor) {
  struct Case {
    const char* shows;
    FakeDisplayConfig config;
    std::string target;
    int result;
    std::string output;
    nlohmann::json answer;
  };
  // The size query reports 3 paths but the query only 2, so the Dell path on the third is never
  // examined and the two DISPLAY2 sources give result 1 with no line.
  FakeDisplayConfig fewerPaths = Config({kSamsung, kSamsung, kDell});
  fewerPaths.queryPaths = 2;
  // An array for 2 paths, a query claiming 5, one path filled: the second entry asks for id 0 and
  // fails with 87, and nothing past the array is read.
  FakeDisplayConfig tooManyPaths = Config({kSamsung});
  tooManyPaths.sizesPaths = 2;
  tooManyPaths.queryPaths = 5;
  // The name comparison is case-sensitive. A source that fails is logged and passed over, and a
  // matching target that fails is logged and the next path tried. In the Latin-1 case, É keeps
  // 0xC9, U+4E2D keeps 0x2D ("-") and U+30C6 keeps 0xC6; the answer holds their UTF-8 forms, C3 89
  // and C3 86.
  const Case cases[] = {
      {"the display on the first path", Config({kDell, kSamsung}), "\\\\.\\DISPLAY1", 0, kDellLine,
       kDellAnswer},
      {"the display on the second path", Config({kSamsung, kDell}), "\\\\.\\DISPLAY1", 0,
       kDellLine, kDellAnswer},
      {"a display no path carries", Config({kDell}), "\\\\.\\DISPLAY9", 1, "", nullptr},
      {"the name in other case", Config({kDell}), "\\\\.\\display1", 1, "", nullptr},
      {"a cloned display: the first path",
       Config({kDell, Monitor(L"Clone", L"\\\\?\\DISPLAY#CLO0001#x", 1)}), "\\\\.\\DISPLAY1", 0,
       kDellLine, kDellAnswer},
      {"a clone whose target cannot be read: the next clone",
       Config({With(Monitor(L"Clone", L"", 1), ERROR_SUCCESS, ERROR_GEN_FAILURE), kDell}),
       "\\\\.\\DISPLAY1", 0,
       "S: ERROR: Target DisplayConfigGetDeviceInfo code: 31\n" + kDellLine, kDellAnswer},
      {"the only matching target cannot be read",
       Config({With(kDell, ERROR_SUCCESS, ERROR_ACCESS_DENIED)}), "\\\\.\\DISPLAY1", 1,
       "S: ERROR: Target DisplayConfigGetDeviceInfo code: 5\n", nullptr},
      {"a source that cannot be read is passed over",
       Config({With(kSamsung, ERROR_NOT_SUPPORTED, ERROR_SUCCESS), kDell}), "\\\\.\\DISPLAY1", 0,
       "S: ERROR: Source DisplayConfigGetDeviceInfo code: 50\n" + kDellLine, kDellAnswer},
      {"no manufacturer id: no MFID member",
       Config({Monitor(L"Generic", L"\\\\?\\DISPLAY#ABC1234#x", 0)}), "\\\\.\\DISPLAY1", 0,
       "S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor(Generic) PATH(\\\\?\\DISPLAY#ABC1234#x) "
       "MFID(0) PCID(7)\n",
       {{"monHWName", "Generic"}, {"monHWPathKey", "ABC1234"}}},
      {"a device path of 20 bytes: the key is bytes 12 to 18",
       Config({Monitor(L"", L"\\\\?\\DISPLAY#ABC1234#", 1)}), "\\\\.\\DISPLAY1", 0,
       "S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor() PATH(\\\\?\\DISPLAY#ABC1234#) MFID(1) "
       "PCID(7)\n",
       {{"monHWName", ""}, {"monHWPathKey", "ABC1234"}, {"monHWMFID", "1"}}},
      {"a device path of 19 bytes: no key",
       Config({Monitor(L"M", L"\\\\?\\DISPLAY#ABC1234", 65535)}), "\\\\.\\DISPLAY1", 0,
       "S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor(M) PATH(\\\\?\\DISPLAY#ABC1234) MFID(65535) "
       "PCID(7)\n",
       {{"monHWName", "M"}, {"monHWMFID", "65535"}}},
      {"a name outside Latin-1 keeps the low byte of each code unit; the answer is its Latin-1 text",
       Config({Monitor(L"Écran \u4E2D\u30C6", L"", 0)}), "\\\\.\\DISPLAY1", 0,
       "S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor(\xC9" "cran \x2D\xC6) PATH() MFID(0) PCID(7)\n",
       {{"monHWName", "\xC3\x89" "cran -\xC3\x86"}}},
      {"the query reports fewer paths than the sizes: only those are examined", fewerPaths,
       "\\\\.\\DISPLAY1", 1, "", nullptr},
      {"the query reports more paths than the array holds: only the array is examined",
       tooManyPaths, "\\\\.\\DISPLAY1", 1,
       "S: ERROR: Source DisplayConfigGetDeviceInfo code: 87\n", nullptr},
  };
  // SCOPED_TRACE names the failing case in each expectation's message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // Starts null; a case expecting nullptr checks that a failed lookup leaves it so.
    nlohmann::json answer;
    std::ostringstream out;
    EXPECT_EQ(findMonitorInfo(answer, c.target, out, c.config.Calls()), c.result);
    EXPECT_EQ(out.str(), c.output);
    EXPECT_EQ(answer, c.answer);
  }
}

// Each case fails before any path is read, so the result is always 1 and the answer stays null.
TEST(MonitorLookup, FailuresBeforeThePaths) {
  struct Case {
    const char* shows;
    LONG sizesStatus;
    long long sizesPaths;
    LONG queryStatus;
    std::string output;
  };
  // A size query that succeeds with no path still writes its line, with code 0.
  const Case cases[] = {
      {"no active path", ERROR_SUCCESS, 0, ERROR_SUCCESS,
       "S: ERROR: GetDisplayConfigBufferSizes code: 0 arrsize 0\n"},
      {"the size query fails", ERROR_INVALID_PARAMETER, 1, ERROR_SUCCESS,
       "S: ERROR: GetDisplayConfigBufferSizes code: 87 arrsize 1\n"},
      {"the query fails", ERROR_SUCCESS, 1, ERROR_INSUFFICIENT_BUFFER,
       "S: ERROR: QueryDisplayConfig code: 122\n"},
      {"more paths than the process can hold", ERROR_SUCCESS, 0xFFFFFFFF, ERROR_SUCCESS,
       "S: ERROR: Display configuration arrays not allocated for 4294967295 paths and 4294967294 "
       "modes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // The one path would match, so each failure comes only from the stage the case breaks.
    FakeDisplayConfig config = Config({kDell});
    config.sizesStatus = c.sizesStatus;
    config.sizesPaths = c.sizesPaths;
    config.queryStatus = c.queryStatus;
    nlohmann::json answer;
    std::ostringstream out;
    EXPECT_EQ(findMonitorInfo(answer, "\\\\.\\DISPLAY1", out, config.Calls()), 1);
    EXPECT_EQ(out.str(), c.output);
    EXPECT_TRUE(answer.is_null());
  }
}

// findMonitorInfo on Wine's display configuration, made again only on the evidence of Wine's
// passing display failure: a failed query's line, or no path found to the display Wine has. A
// lookup that mapped a display counts as it is.
struct LiveLookup {
  // Starts at 1, the status of a display not mapped.
  int status = 1;
  nlohmann::json answer;
  std::string out;
};
// The second callback tells whether a lookup counts: one that mapped always does, otherwise one
// with a failed-query line, or an empty output where a mapping was expected, does not.
LiveLookup LookUpOnWinesDisplay(const std::string& target, int expected) {
  return QueryWinesDisplay(
      "The monitor lookup of " + target,
      [&] {
        LiveLookup lookup;
        std::ostringstream out;
        lookup.status = findMonitorInfo(lookup.answer, target, out);
        lookup.out = out.str();
        return lookup;
      },
      // A target Wine has not is missed without a line; a failed query writes one.
      [&](const LiveLookup& lookup) {
        // The shared suffix catches both the Source and the Target device-info lines.
        const bool queryFailed =
            lookup.out.find("S: ERROR: GetDisplayConfigBufferSizes code: ") != std::string::npos ||
            lookup.out.find("S: ERROR: QueryDisplayConfig code: ") != std::string::npos ||
            lookup.out.find(" DisplayConfigGetDeviceInfo code: ") != std::string::npos;
        // For a display expected absent, an empty output is the right result, not evidence of
        // failure.
        const bool noPathToIt = expected == 0 && lookup.out.empty();
        return lookup.status == 0 || !(queryFailed || noPathToIt);
      },
      [](const LiveLookup& lookup) { return lookup.out; });
}

// What Wine reports for the test display: one active path from \\.\DISPLAY1 to its default
// monitor, whose EDID has no manufacturer id.
TEST(MonitorLookup, WinesDisplayConfiguration) {
  const LiveLookup display1 = LookUpOnWinesDisplay("\\\\.\\DISPLAY1", 0);
  EXPECT_EQ(display1.status, 0);
  const std::string& out = display1.out;
  const nlohmann::json& answer = display1.answer;
  // rfind from position 0 checks that the output starts with the mapped line.
  EXPECT_EQ(out.rfind("S: DEBUG: Mapped: \\\\.\\DISPLAY1 to Monitor(", 0), 0u) << out;
  EXPECT_NE(out.find(") PATH(\\\\?\\DISPLAY#Default_Monitor#"), std::string::npos);
  EXPECT_EQ(answer.value("monHWName", ""), "Display1");
  // "Default" is the 7 characters after "\\?\DISPLAY#" in "Default_Monitor".
  EXPECT_EQ(answer.value("monHWPathKey", ""), "Default");
  // A manufacturer id of 0 gives no MFID member, as in the fake "no manufacturer id" case.
  EXPECT_FALSE(answer.contains("monHWMFID"));

  const LiveLookup display9 = LookUpOnWinesDisplay("\\\\.\\DISPLAY9", 1);
  EXPECT_EQ(display9.status, 1);
  EXPECT_EQ(display9.out, "");
  EXPECT_TRUE(display9.answer.is_null());
}
}  // namespace
