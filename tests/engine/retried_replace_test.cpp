// The move over a name that other processes may be replacing: which refusals are tried again, and
// for how long, played on a name of the test's own and its own clock.
#include "engine/retried_replace.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {
constexpr DWORD kInvalid = INVALID_FILE_ATTRIBUTES;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;

// A name and its clock: each try's outcome in turn (the last one again after the end) and what
// the name is after that many tries (the last one again after the end); a pause moves the clock on.
struct PlayedName {
  PlayedName(std::vector<DWORD> codes, std::vector<DWORD> attributesAfter)
      : moveCodes(std::move(codes)), attributes(std::move(attributesAfter)) {}

  std::vector<DWORD> moveCodes;
  std::vector<DWORD> attributes;
  unsigned moves = 0;
  ULONGLONG now = 100000;
  std::vector<DWORD> pauses;

  static DWORD Nth(const std::vector<DWORD>& values, size_t n) {
    return values[std::min(n, values.size() - 1)];
  }
  ReplaceCalls Calls() {
    return {[this](const std::string& from, const std::string& to) {
              EXPECT_EQ(from, "rawresults.dat.7.1.partial");
              EXPECT_EQ(to, "rawresults.dat");
              return Nth(moveCodes, moves++);
            },
            [this](const std::string& name) {
              EXPECT_EQ(name, "rawresults.dat");
              return Nth(attributes, moves);
            },
            [this] { return now; },
            [this](DWORD ms) {
              pauses.push_back(ms);
              now += ms;
            }};
  }
  DWORD Replace(unsigned long seed = 7) {
    return ReplaceWithFile("rawresults.dat.7.1.partial", "rawresults.dat", seed, Calls());
  }
};

void ExpectPausesInRange(const std::vector<DWORD>& pauses, const char* what) {
  for (DWORD pause : pauses) {
    EXPECT_GE(pause, kReplacePauseMinMs) << what;
    EXPECT_LE(pause, kReplacePauseMaxMs) << what;
  }
}
}  // namespace

TEST(RetriedReplace, TriesAgainOnlyWhileTheRefusalMayPass) {
  struct Case {
    const char* what;
    std::vector<DWORD> moveCodes;
    std::vector<DWORD> attributes;
    DWORD result;
    unsigned moves;
  } const cases[] = {
      {"moved at the first try", {ERROR_SUCCESS}, {kFile}, ERROR_SUCCESS, 1},
      {"no file of that name yet", {ERROR_SUCCESS}, {kInvalid}, ERROR_SUCCESS, 1},
      {"held by other runs' moves, then moved",
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
       {kFile}, ERROR_SUCCESS, 4},
      {"refused while the name, between two moves, cannot be looked up",
       {ERROR_ACCESS_DENIED, ERROR_SUCCESS}, {kInvalid}, ERROR_SUCCESS, 2},
      {"a folder of that name: refused for good", {ERROR_ACCESS_DENIED},
       {FILE_ATTRIBUTE_DIRECTORY}, ERROR_ACCESS_DENIED, 1},
      {"a read-only file of that name: never moved over", {ERROR_SUCCESS},
       {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE}, ERROR_ACCESS_DENIED, 0},
      {"a file that became read-only after a refused try: not tried again",
       {ERROR_ACCESS_DENIED, ERROR_SUCCESS}, {kFile, FILE_ATTRIBUTE_READONLY},
       ERROR_ACCESS_DENIED, 1},
      {"the partial file is gone: not tried again", {ERROR_FILE_NOT_FOUND}, {kFile},
       ERROR_FILE_NOT_FOUND, 1},
      {"the disk is full: not tried again", {ERROR_DISK_FULL}, {kFile}, ERROR_DISK_FULL, 1},
  };
  for (const Case& c : cases) {
    PlayedName name(c.moveCodes, c.attributes);
    EXPECT_EQ(name.Replace(), c.result) << c.what;
    EXPECT_EQ(name.moves, c.moves) << c.what;
    // A pause between two tries only.
    EXPECT_EQ(name.pauses.size(), c.moves == 0 ? 0u : c.moves - 1) << c.what;
    ExpectPausesInRange(name.pauses, c.what);
  }
}

TEST(RetriedReplace, ARefusalThatLastsEndsTheTriesAtTheBound) {
  PlayedName name({ERROR_SHARING_VIOLATION}, {kFile});
  const ULONGLONG firstTry = name.now;
  EXPECT_EQ(name.Replace(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_GE(name.now - firstTry, kReplaceBoundMs);
  EXPECT_LT(name.now - firstTry, kReplaceBoundMs + kReplacePauseMaxMs);
  EXPECT_EQ(name.moves, name.pauses.size() + 1);
  ExpectPausesInRange(name.pauses, "a lasting refusal");
}

// Two runs whose moves met must not meet again at every try: their pauses differ.
TEST(RetriedReplace, ProcessesOfDifferentIdsPauseDifferently) {
  PlayedName first({ERROR_ACCESS_DENIED}, {kFile});
  PlayedName second({ERROR_ACCESS_DENIED}, {kFile});
  first.Replace(4132);
  second.Replace(4136);
  ASSERT_GT(first.pauses.size(), 10u);
  EXPECT_NE(first.pauses, second.pauses);
  EXPECT_NE(std::count(first.pauses.begin(), first.pauses.end(), first.pauses[0]),
            static_cast<long>(first.pauses.size()));
}
