// The graphics tests of one adapter: their result files, and the fake child started under the six
// tests' names in a folder of the test's own, each following its script.
#include "engine/benchdrive/gpu_test_runner.h"

#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/bench_jobs.h"
#include "engine/benchdrive/gpu_test_result.h"
#include "tests/support/current_directory.h"
#include "tests/support/fake_child_script.h"
#include "tests/support/output_watch.h"
#include "tests/support/process_runner.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kTestNames[] = {"MELDRA", "TOSK", "LUNE", "BRISQ", "KORAV", "ZORTA"};

// Each case writes bytes to TEST.dat, or no file for "none", and checks ReadGpuTestResult's
// answer. It checks whether four complete lines were read, the parsed rate, whether the rate was
// refused, the first line as kept, and the two detail lines the case names. The long-line cases
// probe kResultLineBytes from both sides.
TEST(GpuTestResultFile, ReadsFourLinesWithTheirLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;  // "none": no file
    bool read;
    double fps;
    bool rateRefused;
    const char* frameStats;
    std::string fpsDetail;
  };
  // The sentinel is compared by value, so a case whose file held exactly these four bytes could
  // not be expressed.
  const std::string none = "none";
  // Some MB: far past the bound, so that keeping the whole line would show.
  const std::string zeros(3 * 1024 * 1024, '0');
  // A fourth line of this size is expected back as cutSamples: the first kResultLineBytes bytes,
  // then the marker text.
  const std::string samples(3 * 1024 * 1024, '7');
  // Exactly kResultLineBytes bytes that parse as 12.5: bound minus 4 zeros, then "12.5". Prefixing
  // one more "0" gives bound plus 1 bytes, which is the one-past case.
  const std::string atTheBound = std::string(kResultLineBytes - 4, '0') + "12.5";
  // The text expected after a line that was cut at the bound.
  const std::string moreThanTheBound =
      "... (more than " + std::to_string(kResultLineBytes) + " bytes)";
  const std::string cutSamples = std::string(kResultLineBytes, '7') + moreThanTheBound;
  // A samples line with a 4-byte UTF-8 character (U+1F600) whose first `before` bytes lie before
  // the bound.
  const std::string grin = "\xF0\x9F\x98\x80";
  // Places the grin so that `before` of its four bytes lie inside the bound. With 4 it ends
  // exactly at the bound and is kept. With 1 to 3 it straddles the bound, and the expected detail
  // drops it whole, so no partial UTF-8 sequence remains. The rate line is 5 in each case, so the
  // rate stands.
  auto grinAtTheBound = [&](size_t before) {
    return "5\nfs\nds\n" + std::string(kResultLineBytes - before, '7') + grin + "77\n";
  };
  const Case cases[] = {
      {"four lines", "57.3456\nfs\nds\ndet\n", true, 57.3456, false, "fs", "det"},
      {"CR LF reads like LF", "57.3456\r\nfs\r\nds\r\ndet\r\n", true, 57.3456, false, "fs", "det"},
      {"a fifth line is ignored", "1.5\nfs\nds\ndet\nfifth\n", true, 1.5, false, "fs", "det"},
      {"leading blanks before the rate", "  42\nfs\nds\ndet\n", true, 42, false, "fs", "det"},
      {"a rate that is no number reads 0", "fast\nfs\nds\ndet\n", true, 0, false, "fs", "det"},
      {"-0 reads 0", "-0\nfs\nds\ndet\n", true, 0, false, "fs", "det"},
      {"a rate too large for a double is refused", "1e400\nfs\nds\ndet\n", true, 0, true, "fs",
       "det"},
      {"a negative rate is refused", "-5\nfs\nds\ndet\n", true, 0, true, "fs", "det"},
      {"inf is refused, whatever the runtime's atof makes of it", " -INF\nfs\nds\ndet\n", true, 0,
       true, "fs", "det"},
      {"nan is refused", "nan\nfs\nds\ndet\n", true, 0, true, "fs", "det"},
      {"a long line of digits is refused", std::string(5000, '7') + "\nfs\nds\ndet\n", true, 0,
       true, "fs", "det"},
      {"a rate line as long as the bound is read, CR LF not counted",
       atTheBound + "\r\nfs\r\nds\r\ndet\r\n", true, 12.5, false, "fs", "det"},
      {"a rate line one byte past the bound is refused", "0" + atTheBound + "\nfs\nds\ndet\n",
       true, 0, true, "fs", "det"},
      {"a line of zeros far past the bound is refused, and only its start kept",
       zeros + "\nfs\nds\ndet\n", true, 0, true, "fs", "det"},
      {"a samples line past the bound is kept cut, and the rate stands",
       "5\nfs\nds\n" + samples + "\nfifth\n", true, 5, false, "fs", cutSamples},
      {"a 4-byte character that ends at the bound is kept whole", grinAtTheBound(4), true, 5,
       false, "fs", std::string(kResultLineBytes - 4, '7') + grin + moreThanTheBound},
      {"a 4-byte character split by the bound after its first byte is left out whole",
       grinAtTheBound(1), true, 5, false, "fs",
       std::string(kResultLineBytes - 1, '7') + moreThanTheBound},
      {"a 4-byte character split by the bound after its second byte is left out whole",
       grinAtTheBound(2), true, 5, false, "fs",
       std::string(kResultLineBytes - 2, '7') + moreThanTheBound},
      {"a 4-byte character split by the bound after its third byte is left out whole",
       grinAtTheBound(3), true, 5, false, "fs",
       std::string(kResultLineBytes - 3, '7') + moreThanTheBound},
      {"empty detail lines", "3\n\n\n\n", true, 3, false, "", ""},
      {"three lines", "57.3\nfs\nds\n", false, 0, false, "", ""},
      {"a fourth line without its line end", "57.3\nfs\nds\ndet", false, 0, false, "", ""},
      {"a fourth line past the bound without its line end", "57.3\nfs\nds\n" + samples, false, 0,
       false, "", ""},
      {"a first line past the bound, and no line after it", zeros + "\n", false, 0, false, "", ""},
      {"some MB without a line end", zeros, false, 0, false, "", ""},
      {"an empty file", "", false, 0, false, "", ""},
      {"no file", none, false, 0, false, "", ""},
  };
  // A fresh TempDir per case, so no file from an earlier case can be read.
  for (const Case& c : cases) {
    TempDir dir;
    if (c.bytes != none) dir.Write("TEST.dat", c.bytes);
    GpuTestResult result;
    // An ASSERT returns from the whole test, so the first case whose read answer differs stops all
    // later cases.
    ASSERT_EQ(ReadGpuTestResult(dir.File("TEST.dat"), result), c.read) << c.name;
    // After a failed read, the result's fields carry no expectation.
    if (!c.read) continue;
    EXPECT_EQ(result.fps, c.fps) << c.name;
    // -0.0 compares equal to 0, so the sign bit is checked on its own to show that "-0" is stored
    // as +0.
    EXPECT_FALSE(std::signbit(result.fps)) << c.name;
    EXPECT_EQ(result.rateRefused, c.rateRefused) << c.name;
    // As written, up to the bound.
    const size_t lineEnd = c.bytes.find_first_of("\r\n");
    EXPECT_EQ(result.fpsLine, c.bytes.substr(0, std::min(lineEnd, kResultLineBytes))) << c.name;
    // The at-the-bound line has lineEnd equal to the bound, so it is not cut. One byte more makes
    // it cut.
    EXPECT_EQ(result.fpsLineCut, lineEnd > kResultLineBytes) << c.name;
    EXPECT_EQ(result.frameStats, c.frameStats) << c.name;
    EXPECT_EQ(result.fpsDetail, c.fpsDetail) << c.name;
  }
}

// A folder with the fake child under the six tests' names, as the working directory; the tests are
// started from there.
class GpuTestFolder : public testing::Test {
 protected:
  // Members initialize in declaration order, and cwd_ is declared last. So dir exists before cwd_
  // takes its path, and the previous directory is restored before dir goes away.
  GpuTestFolder() : cwd_(dir.path()) {
    for (const char* name : kTestNames) {
      // Each copy is driven by the script of the same base name that Script writes.
      EXPECT_TRUE(dir.Copy(BinDir() + "\\fake_child.exe", std::string(name) + ".exe"));
    }
  }

  // The test's script: started like a graphics test, it first notes that it ran.
  void Script(const std::string& name, const std::string& commands) {
    // Every script first touches <name>.ran, so Ran() can tell which tests were started even when
    // they fail later.
    dir.Write(name + ".script", "no-std-handles\ntouch:" + name + ".ran\n" + commands);
  }
  // A test that ends with 0 after writing its four lines.
  void Succeeds(const std::string& name, const std::string& rate) {
    Script(name, "file:" + name + ".dat:" + rate + "\\nfs " + name + "\\nds\\ndet\\n\n");
  }

  // Runs the whole table on one adapter ordinal, and its scores land in component. The programs
  // are looked up under dir's path with a trailing backslash. The default limit is 120 s per test.
  void RunOnOrdinal(int ordinal, DWORD waitLimitMs = 120000) {
    RunAdapterTests(GpuTestTable(), ordinal, component,
                    GpuTestLaunch{dir.path() + "\\", waitLimitMs});
  }

  // In kTestNames order, the tests whose .ran marker exists, that is, the ones that were started.
  std::vector<std::string> Ran() const {
    std::vector<std::string> ran;
    for (const char* name : kTestNames) {
      if (dir.Exists(std::string(name) + ".ran")) ran.push_back(name);
    }
    return ran;
  }

  TempDir dir;
  // Captures console and log for a test that runs the table once. Cases that run it several times
  // use their own caseWatch instead.
  OutputWatch watch{OutputWatch::kConsoleCaptured};
  Tree component;

 private:
  ScopedCurrentDirectory cwd_;
};

// Scores in the tree and on the console are rounded, while the log keeps the rate as written.
// 57.3456 becomes 57.3, 99.96 becomes 100, 0.04 becomes 0, and 12.25 becomes 12.3.
TEST_F(GpuTestFolder, AllSixScoresInTableOrder) {
  Succeeds("MELDRA", "57.3456");
  Succeeds("TOSK", "99.96");
  Succeeds("LUNE", "0.04");
  Script("BRISQ", "file:BRISQ.dat:12.25\\r\\nfs BRISQ\\r\\nds\\r\\ndet\\r\\n\n");  // CR LF
  Script("KORAV", "file:KORAV.dat:30\\nfs KORAV\\nds\\ndet\\nfifth\\n\n");         // five lines
  // ZORTA also records its command line, which shows the full path, the fixed 1280x720 size and
  // -adapter:2 taken from the ordinal.
  Script("ZORTA", "command-line:command.txt\nfile:ZORTA.dat:61.5\\nfs ZORTA\\nds\\ndet\\n\n");
  RunOnOrdinal(2);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"dx09Tarvel", "57.3"}, {"dx09Tosk", "100"},   {"dx09Belmot", "0"},
      {"dx10Yskar", "12.3"},  {"dx10Orvanth", "30"}, {"dx10Pellun", "61.5"}};
  std::vector<std::pair<std::string, std::string>> scores;
  // The comparison with expected is by sequence, so it also checks that the scores were stored in
  // table order.
  for (const auto& leaf : component.get_child("benchmarks")) {
    scores.emplace_back(leaf.first, leaf.second.data());
  }
  EXPECT_EQ(scores, expected);
  EXPECT_EQ(watch.Console(),
            "INFO: GPU score on Tarvel = 57.3 FPS\nINFO: GPU score on Tosk = 100 FPS\n"
            "INFO: GPU score on Belmot = 0 FPS\nINFO: GPU score on Yskar = 12.3 FPS\n"
            "INFO: GPU score on Orvanth = 30 FPS\nINFO: GPU score on Pellun = 61.5 FPS\n");
  const std::vector<LogEntry> log = watch.Log();
  // One "S " entry per successful test. Only the first and fourth are checked for content.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0],
            (LogEntry{"S ", "INFO: Tarvel FPS: 57.3456 FS=(fs MELDRA) DS=(ds) FPSDET=(det)"}));
  EXPECT_EQ(log[3], (LogEntry{"S ", "INFO: Yskar FPS: 12.25 FS=(fs BRISQ) DS=(ds) FPSDET=(det)"}));
  EXPECT_EQ(dir.Read("command.txt"),
            dir.path() + "\\ZORTA.exe -forcehal -width:1280 -height:720 -adapter:2");
  // Every result file that was read is gone after its score was taken.
  for (const char* name : kTestNames) EXPECT_FALSE(dir.Exists(std::string(name) + ".dat")) << name;
}

// On ordinal 0, each case makes one test fail and all others succeed. Tests after the failing one
// must never start. The failure must log the exit code, then an abort line.
TEST_F(GpuTestFolder, TheFirstFailureEndsTheAdaptersTests) {
  struct Case {
    const char* name;
    int failing;              // index of the failing test
    const char* script;       // its script
    const char* procRetCode;  // the logged exit code
    bool fileLeft;            // its result file stays
  };
  const Case cases[] = {
      {"the first exits with 1", 0, "exit:1\n", "1", false},
      {"exit code -1 is logged unsigned", 0, "exit:-1\n", "4294967295", false},
      {"a non-zero exit code with a file", 1, "file:TOSK.dat:5\\na\\nb\\nc\\n\nexit:3\n", "3",
       true},
      {"the fourth exits with 0 and no file", 3, "", "0", false},
      {"a file of three lines", 3, "file:BRISQ.dat:5\\na\\nb\\n\n", "0", true},
      {"a fourth line without its line end", 3, "file:BRISQ.dat:5\\na\\nb\\nc\n", "0", true},
  };
  for (const Case& c : cases) {
    // These relative deletes hit dir because the fixture made it the current directory. Resetting
    // every script to success removes the failing script of the previous case.
    for (const char* name : kTestNames) {
      DeleteFileA((std::string(name) + ".ran").c_str());
      DeleteFileA((std::string(name) + ".dat").c_str());
      Succeeds(name, "20");
    }
    const std::string failing = kTestNames[c.failing];
    Script(failing, c.script);
    // Fresh component and caseWatch per case, so counts and log see only this run.
    component.clear();
    OutputWatch caseWatch(OutputWatch::kConsoleCaptured);
    RunOnOrdinal(0);

    // The expected started tests run up to and including the failing index. E.g. failing 3 gives
    // MELDRA, TOSK, LUNE, BRISQ.
    const std::vector<std::string> ran(kTestNames, kTestNames + c.failing + 1);
    EXPECT_EQ(Ran(), ran) << c.name;
    // Only tests before the failing one score. The default Tree avoids a throw when no benchmarks
    // node exists, which is the failing 0 case checked next.
    EXPECT_EQ(component.get_child("benchmarks", Tree()).size(), size_t(c.failing)) << c.name;
    EXPECT_EQ(component.count("benchmarks"), c.failing == 0 ? 0u : 1u) << c.name;
    const std::string displayName = GpuTestTable()[c.failing].displayName;
    const std::vector<LogEntry> log = caseWatch.Log();
    ASSERT_GE(log.size(), 2u) << c.name;
    // The second-last entry logs the exit code unsigned, so -1 shows as 4294967295. The abort line
    // follows under "B ".
    EXPECT_EQ(log[log.size() - 2],
              (LogEntry{"S ", "ERROR: " + displayName + " procretcode: " + c.procRetCode}))
        << c.name;
    EXPECT_EQ(log.back(),
              (LogEntry{"B ", "ERROR: " + displayName +
                                  " GPU benchmark failed, aborting further tests on this GPU"}))
        << c.name;
    // A file that was written but not taken as a score stays in the folder: a non-zero exit, three
    // lines, or a fourth line without its end.
    EXPECT_EQ(dir.Exists(failing + ".dat"), c.fileLeft) << c.name;
  }
}

// A score is only what the test wrote in its own run, and only a finite number of at least 0:
// Tosk, run after Tarvel (which succeeds), with a result file of before or none, writing its own
// or not.
TEST_F(GpuTestFolder, AScoreIsAFiniteRateTheTestWroteInItsOwnRun) {
  struct Case {
    const char* shows;
    bool leftFromBefore;  // TOSK.dat lies in the folder when the run starts
    bool tarvelWritesIt;  // Tarvel writes TOSK.dat before Tosk starts
    std::string rate;     // the first line of the file Tosk writes; "none": it writes none
    const char* score;    // Tosk's score; nullptr: the test failed
    std::string refused;  // the line on a refused rate; empty: no such line
    const char* fps;      // the frame rate of Tosk's FPS line
  };
  const std::string none = "none";
  const std::string digits(5000, '9');
  const std::string zeros(1000000, '0');
  // The expected warning for a refused rate. For the 5000 digits it shows the first 64 bytes, then
  // the length.
  auto notARate = [](const std::string& shown) {
    return "WARN: Tosk wrote the frame rate \"" + shown +
           "\", which is not a finite number of at least 0: counted as 0";
  };
  const Case cases[] = {
      {"a file of before, and a test that ends with 0 without writing", true, false, none, nullptr,
       "", nullptr},
      {"a file the test before wrote, and a test that ends with 0 without writing", false, true,
       none, nullptr, "", nullptr},
      {"a file of before that the test writes anew, as long as it was", true, false, "30", "30", "",
       "30"},
      {"no file before, and a good file the test writes", false, false, "57.3456", "57.3", "",
       "57.3456"},
      {"a rate too large for a double", false, false, "1e400", "0", notARate("1e400"), "0"},
      {"a negative rate", false, false, "-5", "0", notARate("-5"), "0"},
      {"inf", false, false, "inf", "0", notARate("inf"), "0"},
      {"nan", false, false, "nan", "0", notARate("nan"), "0"},
      {"a long line of digits", false, false, digits, "0",
       notARate(digits.substr(0, 64) + "... (5000 bytes)"), "0"},
      // Its whole would read 0, but only its start is read.
      {"a line of zeros past the bound", false, false, zeros, "0",
       "WARN: Tosk wrote the frame rate \"" + zeros.substr(0, 64) + "... (more than " +
           std::to_string(kResultLineBytes) +
           " bytes)\", which is too long to be read as a number: counted as 0",
       "0"},
  };
  // Only the first two rows run, so each case is Tarvel, then Tosk.
  const std::vector<GpuTestRow> all = GpuTestTable();
  const std::vector<GpuTestRow> table(all.begin(), all.begin() + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    for (const char* name : {"MELDRA", "TOSK"}) {
      DeleteFileA((std::string(name) + ".ran").c_str());
      DeleteFileA((std::string(name) + ".dat").c_str());
    }
    // A stale TOSK.dat, present before the run starts. Its length equals that of the "30" file
    // Tosk writes, so file size alone cannot tell the two apart.
    if (c.leftFromBefore) dir.Write("TOSK.dat", "99\nfs TOSK\nds\ndet\n");
    const std::string writesOld = "file:TOSK.dat:99\\nfs TOSK\\nds\\ndet\\n\n";
    // With tarvelWritesIt, MELDRA writes TOSK.dat while it runs. The expected failure shows that a
    // file present before Tosk starts is not Tosk's score.
    Script("MELDRA",
           (c.tarvelWritesIt ? writesOld : "") + "file:MELDRA.dat:20\\nfs\\nds\\ndet\\n\n");
    Script("TOSK",
           c.rate == none ? "" : "file:TOSK.dat:" + c.rate + "\\nfs TOSK\\nds\\ndet\\n\n");
    component.clear();
    OutputWatch caseWatch(OutputWatch::kConsoleCaptured);
    RunAdapterTests(table, 0, component, GpuTestLaunch{dir.path() + "\\", 120000});

    EXPECT_EQ(Ran(), (std::vector<std::string>{"MELDRA", "TOSK"}));
    EXPECT_EQ(component.get<std::string>("benchmarks.dx09Tarvel", ""), "20");
    std::vector<LogEntry> expected = {
        {"S ", "INFO: Tarvel FPS: 20 FS=(fs) DS=(ds) FPSDET=(det)"}};
    // A null score means Tosk ends with 0 without writing. It must fail and leave the unread file
    // in place.
    if (c.score == nullptr) {
      EXPECT_EQ(component.count("benchmarks.dx09Tosk"), 0u);
      expected.push_back({"S ", "ERROR: Tosk procretcode: 0"});
      expected.push_back(
          {"B ", "ERROR: Tosk GPU benchmark failed, aborting further tests on this GPU"});
      EXPECT_TRUE(dir.Exists("TOSK.dat")) << "a file that was not read stays";
    } else {
      EXPECT_EQ(component.get<std::string>("benchmarks.dx09Tosk", "none"), c.score);
      EXPECT_NE(caseWatch.Console().find("INFO: GPU score on Tosk = " + std::string(c.score) +
                                         " FPS\n"),
                std::string::npos)
          << caseWatch.Console();
      // A refusal warning comes before the FPS line, and that line then shows the rate as 0.
      if (!c.refused.empty()) expected.push_back({"S ", c.refused});
      expected.push_back(
          {"S ", "INFO: Tosk FPS: " + std::string(c.fps) + " FS=(fs TOSK) DS=(ds) FPSDET=(det)"});
      EXPECT_FALSE(dir.Exists("TOSK.dat"));
    }
    EXPECT_EQ(caseWatch.Log(), expected);
  }
}

TEST_F(GpuTestFolder, AMissingProgramFailsAtItsStart) {
  DeleteFileA("MELDRA.exe");
  RunOnOrdinal(0);
  const std::vector<LogEntry> log = watch.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].category, "B ");
  // rfind with position 0 tests that the message starts with the prefix. The next check requires
  // some detail after it.
  EXPECT_EQ(log[0].message.rfind("ERROR: CreateProcess failed ", 0), 0u) << log[0].message;
  EXPECT_GT(log[0].message.size(), std::string("ERROR: CreateProcess failed ").size());
  EXPECT_EQ(log[1].message,
            "ERROR: Tarvel GPU benchmark failed, aborting further tests on this GPU");
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(component.count("benchmarks"), 0u);
}

// Together with the helper process it started: nothing of the test outlives the bound.
TEST_F(GpuTestFolder, AHangingTestIsEndedAtTheBound) {
  Succeeds("MELDRA", "20");
  // Tosk spawns a helper that writes its id to helper.pid and sleeps ten minutes, and Tosk itself
  // sleeps ten minutes. With the 3000 ms limit, the run must end both.
  Script("TOSK", "spawn:own-pid:" + dir.File("helper.pid") + ";sleep:600000\nsleep:600000\n");
  Succeeds("LUNE", "20");
  const DWORD start = GetTickCount();
  // Unsigned subtraction of GetTickCount values gives the elapsed milliseconds even across a wrap
  // of the counter.
  RunOnOrdinal(1, 3000);
  // Generous: the bound is 3 s, the hang ten minutes.
  EXPECT_LT(GetTickCount() - start, 120000u);

  // LUNE never starts once Tosk is ended, so only Tarvel's score is left.
  EXPECT_EQ(Ran(), (std::vector<std::string>{"MELDRA", "TOSK"}));
  // Reads the helper's id from helper.pid to check that the process is no longer running.
  SpawnedProcess helper(dir.File("helper.pid"));
  EXPECT_TRUE(helper.idWritten());
  EXPECT_FALSE(helper.Running());
  EXPECT_EQ(component.get_child("benchmarks").size(), 1u);
  const std::vector<LogEntry> log = watch.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], (LogEntry{"S ", "ERROR: Tosk did not end within 3 s and was ended"}));
  EXPECT_EQ(
      log[2],
      (LogEntry{"B ", "ERROR: Tosk GPU benchmark failed, aborting further tests on this GPU"}));
}

// A test that ends by itself is done: a helper it left running is ended with one line before the
// next test starts, and its score counts.
TEST_F(GpuTestFolder, WhatATestLeftRunningIsEndedWhenItIsDone) {
  Succeeds("MELDRA", "20");
  // The test ends once its helper has written its id, so that the id is there to look up.
  Script("TOSK", "spawn:own-pid:" + dir.File("helper.pid") + ";touch:" + dir.File("helper.ready") +
                     ";sleep:600000\n"
                     "wait-file:60000:" + dir.File("helper.ready") + "\n"
                     "file:TOSK.dat:30\\nfs\\nds\\ndet\\n\n");
  Succeeds("LUNE", "20");
  RunOnOrdinal(1);

  // LUNE still runs and all three score: ending the leftover helper does not count as a failure of
  // Tosk.
  EXPECT_EQ(Ran(), (std::vector<std::string>{"MELDRA", "TOSK", "LUNE"}));
  SpawnedProcess helper(dir.File("helper.pid"));
  EXPECT_TRUE(helper.idWritten());
  EXPECT_FALSE(helper.Running());
  EXPECT_EQ(component.get_child("benchmarks").size(), 3u);
  const std::vector<LogEntry> log = watch.Log();
  // Searched anywhere in the log, since its position among the other entries is not fixed.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      LogEntry{"B ", "ERROR: Tosk has ended, but 1 process it started was still "
                                     "running: it was ended"}),
            log.end());
}

// Carries the command line into the thread and fps and the return value out. Result starts at -1,
// so an unset value differs from the 0 of success.
struct GpuTestCall {
  std::string commandLine;
  double fps = 0;
  int result = -1;
};

// Calls RunGpuTest directly, outside the table, with a 120 s bound. The main thread reads the
// struct only after the thread has been waited on.
unsigned __stdcall RunGpuTestThread(void* argument) {
  auto* call = static_cast<GpuTestCall*>(argument);
  call->result = RunGpuTest(call->commandLine, "KORAV", "Orvanth", call->fps, 120000);
  return 0;
}

// A graphics test started while background jobs are starting their children must not inherit the
// pipe ends those jobs have just made: a job's reader would then wait for the graphics test to end
// before its child's output ends.
TEST_F(GpuTestFolder, ALongTestHoldsNoPipeEndOfTheBackgroundJobs) {
  // KORAV stays running until graphics-go appears, so the background jobs run their whole course
  // while it is alive.
  Script("KORAV", "wait-file:60000:graphics-go\nfile:KORAV.dat:25\\na\\nb\\nc\\n\n");
  auto launchJobs = [](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      LaunchBenchAsync(new BenchJob{FakeChildCommand(), ScriptRequest({"line:R: {\"job\":1}"}),
                                    "graphics-overlap" + std::to_string(i), kTestChildBoundMs});
    }
  };
  // 28 jobs in three batches, before, during and after the graphics test's start, so that pipe
  // creation overlaps its process start.
  launchJobs(0, 12);
  GpuTestCall call;
  call.commandLine = dir.File("KORAV.exe") + " -forcehal -width:1280 -height:720 -adapter:0";
  const HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunGpuTestThread, &call, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  launchJobs(12, 12);
  // Polls up to 1500 × 20 ms, that is 30 s, for KORAV's marker.
  for (int i = 0; i < 1500 && !dir.Exists("KORAV.ran"); ++i) Sleep(20);
  ASSERT_TRUE(dir.Exists("KORAV.ran"));
  launchJobs(24, 4);

  // Up to 3000 × 20 ms, that is 60 s. A job whose pipe end KORAV held would not finish before
  // KORAV ends.
  for (int i = 0; i < 3000 && !AllBenchesFinished(); ++i) Sleep(20);
  EXPECT_TRUE(AllBenchesFinished()) << "a job waits for the graphics test";
  // A zero timeout only probes: the thread must still be running, so the jobs finished while KORAV
  // was alive.
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the test ended early";
  EXPECT_EQ(benchResults.Lookup("graphics-overlap0"), "{\"job\":1}");
  EXPECT_EQ(benchResults.Lookup("graphics-overlap27"), "{\"job\":1}");

  // Releases KORAV, which then writes 25 and ends. That gives result 0 and fps 25 once the thread
  // is joined.
  dir.Write("graphics-go", "1");
  EXPECT_EQ(WaitForSingleObject(thread, 120000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_EQ(call.result, 0);
  EXPECT_EQ(call.fps, 25);
}

}  // namespace
