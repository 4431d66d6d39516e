#include "engine/benchdrive/gpu_test_result.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {
// Whether the text, after leading white space and a sign, begins with "inf" or "nan" in any case:
// the C library reads such a text as infinity or NaN, while the runtime's atof may read it as no
// number, as 0. Either way it is no frame rate.
bool NamesInfinityOrNan(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::string word = text.substr(at, 3);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "inf" || word == "nan";
}
}  // namespace

bool ReadGpuTestResult(const std::string& fileName, GpuTestResult& result) {
  std::ifstream file(fileName);
  std::string fpsLine, frameStats, deviceStats, fpsDetail;
  if (!std::getline(file, fpsLine) || !std::getline(file, frameStats) ||
      !std::getline(file, deviceStats) || !std::getline(file, fpsDetail)) {
    return false;
  }
  // A fourth line cut off by the end of the file sets eof: the test did not finish writing.
  if (!file.good()) return false;
  const double fps = std::atof(fpsLine.c_str());
  // No score may read inf, nan or below 0: such a line counts like one that is no number.
  result.rateRefused = !std::isfinite(fps) || fps < 0 || NamesInfinityOrNan(fpsLine);
  // -0 is 0, and is written so.
  result.fps = result.rateRefused || fps == 0 ? 0.0 : fps;
  result.fpsLine = std::move(fpsLine);
  result.frameStats = frameStats;
  result.deviceStats = deviceStats;
  result.fpsDetail = fpsDetail;
  return true;
}

ResultFileStamp ReadResultFileStamp(const std::string& fileName) {
  ResultFileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    stamp.state = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                      ? ResultFileStamp::Absent
                      : ResultFileStamp::Unreadable;
    return stamp;
  }
  stamp.state = ResultFileStamp::Present;
  stamp.lastWrite = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
  stamp.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

bool WrittenSince(const ResultFileStamp& before, const ResultFileStamp& after) {
  if (after.state != ResultFileStamp::Present) return false;
  switch (before.state) {
    case ResultFileStamp::Absent: return true;
    case ResultFileStamp::Present:
      return after.lastWrite != before.lastWrite || after.size != before.size;
    default: return false;
  }
}
