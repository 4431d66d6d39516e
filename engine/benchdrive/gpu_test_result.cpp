#include "engine/benchdrive/gpu_test_result.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "common/line_text.h"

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

// One line into text, keeping at most kResultLineBytes of it: the rest of a longer line is read
// past up to its line end but not kept (cut is set), so that the lines after it are still found
// and no file costs more memory than that. A UTF-8 character that the bound would split is left
// out whole, so that the log shows no part of one. False when the file ends, or cannot be read,
// before the line end.
bool ReadResultLine(std::istream& file, std::string& text, bool& cut) {
  text.clear();
  cut = false;
  char c;
  while (file.get(c)) {
    if (c == '\n') return true;
    if (text.size() == kResultLineBytes) {
      cut = true;
      text += c;  // the first byte past the bound tells whether a character goes on past it
      text.resize(Utf8CutAt(text, kResultLineBytes));
      file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return file.good();
    }
    text += c;
  }
  return false;
}

// A cut line as the log shows it: its kept start and that there was more.
std::string LoggedLine(std::string text, bool cut) {
  if (cut) text += "... (more than " + std::to_string(kResultLineBytes) + " bytes)";
  return text;
}
}  // namespace

bool ReadGpuTestResult(const std::string& fileName, GpuTestResult& result) {
  std::ifstream file(fileName);
  std::string fpsLine, frameStats, deviceStats, fpsDetail;
  bool fpsLineCut, frameStatsCut, deviceStatsCut, fpsDetailCut;
  // Every line needs its line end, the fourth too: a file cut off inside its last line is a file
  // the test did not finish writing.
  if (!ReadResultLine(file, fpsLine, fpsLineCut) ||
      !ReadResultLine(file, frameStats, frameStatsCut) ||
      !ReadResultLine(file, deviceStats, deviceStatsCut) ||
      !ReadResultLine(file, fpsDetail, fpsDetailCut)) {
    return false;
  }
  const double fps = std::atof(fpsLine.c_str());
  // No score may read inf, nan or below 0, and a line that long is no frame rate whatever its start
  // reads as: such a line counts like one that is no number.
  result.rateRefused =
      fpsLineCut || !std::isfinite(fps) || fps < 0 || NamesInfinityOrNan(fpsLine);
  // -0 is 0, and is written so.
  result.fps = result.rateRefused || fps == 0 ? 0.0 : fps;
  result.fpsLine = std::move(fpsLine);
  result.fpsLineCut = fpsLineCut;
  result.frameStats = LoggedLine(std::move(frameStats), frameStatsCut);
  result.deviceStats = LoggedLine(std::move(deviceStats), deviceStatsCut);
  result.fpsDetail = LoggedLine(std::move(fpsDetail), fpsDetailCut);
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
