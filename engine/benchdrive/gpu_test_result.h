#pragma once
// The result file a graphics test leaves: whether the test wrote it in its own run, the frame rate
// and three lines that are only logged.
#include <cstddef>
#include <cstdint>
#include <string>

// How much of each line is kept. A frame rate takes some bytes, and the frame-rate samples of a
// test that ran for minutes some KB; a longer line is read past to its line end, not kept, so that
// whatever file a test leaves costs the engine at most four times this much memory.
constexpr size_t kResultLineBytes = 16384;

struct GpuTestResult {
  double fps = 0.0;          // the first line as atof reads it: 0 when it is not a number, and 0
                             // when its value is not a finite number of at least 0 or the line is
                             // longer than kResultLineBytes (rateRefused)
  std::string fpsLine;       // the first line as written; of a longer one its first
                             // kResultLineBytes, less a UTF-8 character they would split
                             // (fpsLineCut)
  bool fpsLineCut = false;   // the first line was longer than kResultLineBytes
  bool rateRefused = false;  // the first line's value was infinite, NaN or negative, or the line was
                             // too long to be read as a number
  // The lines that are only logged, as written; of a line longer than kResultLineBytes its first
  // kResultLineBytes, less a UTF-8 character they would split, followed by
  // "... (more than <kResultLineBytes> bytes)".
  std::string frameStats;    // FS
  std::string deviceStats;   // DS
  std::string fpsDetail;     // FPSDET
};

// Reads the file in text mode (CR LF reads as LF). False when it is missing, holds fewer than four
// lines, or its fourth line has no line end; lines after the fourth are ignored.
bool ReadGpuTestResult(const std::string& fileName, GpuTestResult& result);

// What the file system says of a result file's name: whether there is something there, and when
// it was last written and how long it is, in the file system's own stamps.
struct ResultFileStamp {
  enum State { Absent, Present, Unreadable } state = Absent;
  uint64_t lastWrite = 0;  // FILETIME ticks
  uint64_t size = 0;
};
ResultFileStamp ReadResultFileStamp(const std::string& fileName);

// Whether the file seen after a test was written since the stamp taken before the test started:
// nothing was there before, or its last write or its length changed. Both stamps are the file
// system's own, so no clock is set against another, and a file written in the very instant of the
// start counts. Only a rewrite of the same length within the same tick of the file system's clock
// as the file of before (100 ns on NTFS, 2 s on FAT) looks unchanged: the test then fails rather
// than keep an old figure. Nothing counts where the stamp before could not be read.
bool WrittenSince(const ResultFileStamp& before, const ResultFileStamp& after);
