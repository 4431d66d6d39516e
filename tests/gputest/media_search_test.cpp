// The framework's media search on real folders.
#include "gputest/framework/media_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gputest/framework/framework_errors.h"
#include "tests/support/current_directory.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// A path as the A functions that made it read it: through the ANSI code page (the build folder's
// name may hold any letter).
std::wstring Wide(const std::string& text) {
  // The first call, with no buffer, returns the wide length needed; the second fills a string of
  // that length.
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Each piece of debug text FindMediaFile sends is kept as a separate entry.
struct MediaSearch : ::testing::Test {
  std::vector<std::wstring> debugMessages;
  UserMessages messages;
  // FindMediaFile writes the found path, or the name when nothing is found, into this buffer.
  wchar_t path[MAX_PATH] = L"";
  MediaSearch() {
    messages.debugOutput = [this](const std::wstring& text) { debugMessages.push_back(text); };
  }
  HRESULT Find(const wchar_t* name) { return FindMediaFile(path, name, messages); }
};

TEST_F(MediaSearch, FindsAFileBesideTheExecutableFromAnotherWorkingDirectory) {
  // The process id keeps concurrent runs from sharing a file in the common build folder.
  const std::string name = "zorta-media-" + std::to_string(GetCurrentProcessId()) + ".fx";
  const std::string besideExe = BinDir() + "\\" + name;
  // Creates an empty file; the handle is closed at once.
  CloseHandle(CreateFileA(besideExe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  TempDir elsewhere;
  {
    ScopedCurrentDirectory inDir(elsewhere.path());
    EXPECT_EQ(Find(Wide(name).c_str()), S_OK);
  }
  // Deleted before the checks, so a failed expectation leaves no file behind.
  DeleteFileA(besideExe.c_str());
  // A file beside the executable is given by its full path.
  EXPECT_EQ(std::wstring(path), WideBinDir() + L"\\" + Wide(name));
  EXPECT_TRUE(debugMessages.empty());
}

TEST_F(MediaSearch, FindsAFileInTheMediaFolderOfTheWorkingDirectory) {
  TempDir dir;
  CreateDirectoryA(dir.File("media").c_str(), nullptr);
  // A name of its own: the build puts the real "ZORTA.fx" beside the executable, found first.
  dir.Write("media\\OnlyInMedia.fx", "");
  ScopedCurrentDirectory inDir(dir.path());
  EXPECT_EQ(Find(L"OnlyInMedia.fx"), S_OK);
  // A file in the media folder is given by a path relative to the working directory.
  EXPECT_EQ(std::wstring(path), L"media\\OnlyInMedia.fx");
}

TEST_F(MediaSearch, SearchesUpwardsFromTheWorkingDirectory) {
  TempDir dir;
  const std::string deep = dir.File("a\\b\\c");
  // Each level is made in order, since CreateDirectoryA makes only the last folder of a path.
  for (const char* sub : {"a", "a\\b", "a\\b\\c"}) CreateDirectoryA(dir.File(sub).c_str(), nullptr);
  const std::string name = "zorta-upwards-" + std::to_string(GetCurrentProcessId()) + ".fx";
  dir.Write(name, "");
  ScopedCurrentDirectory inDir(deep);
  EXPECT_EQ(Find(Wide(name).c_str()), S_OK);
  wchar_t full[MAX_PATH];
  GetFullPathNameW(Wide(dir.File(name)).c_str(), MAX_PATH, full, nullptr);
  // GetFullPathNameW puts the expected path in the same full form as the found one.
  EXPECT_EQ(std::wstring(path), full);
}

TEST_F(MediaSearch, AMissingFileIsReportedToTheDebuggerAndItsNameKept) {
  TempDir dir;
  ScopedCurrentDirectory inDir(dir.path());
  EXPECT_EQ(Find(L"no-such-zorta-media.sdkmesh"), static_cast<HRESULT>(0x80040903));
  EXPECT_EQ(std::wstring(path), L"no-such-zorta-media.sdkmesh");
  // The message arrives in three pieces: prefix, name, newline.
  EXPECT_EQ(debugMessages, (std::vector<std::wstring>{L"Failed to load resource: ",
                                                      L"no-such-zorta-media.sdkmesh", L"\n"}));
}

TEST_F(MediaSearch, AMissingNameOrBufferIsAnInvalidArgument) {
  // A null name, an empty name and a null buffer each fail before any search and send no debug
  // text.
  EXPECT_EQ(Find(nullptr), E_INVALIDARG);
  EXPECT_EQ(Find(L""), E_INVALIDARG);
  EXPECT_EQ(FindMediaFile(nullptr, L"ZORTA.fx", messages), E_INVALIDARG);
  EXPECT_TRUE(debugMessages.empty());
}

}  // namespace
