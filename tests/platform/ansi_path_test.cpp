// The form of a path that the tests give the A functions and the suite's programs (AnsiPath): the
// build folder's name may hold letters that the ANSI code page lacks, which those read as '?'.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

std::wstring Widen(const std::string& text) {
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(wide.size() - 1);
  return wide;
}

TEST(AnsiPath, OpensAFolderWhateverLettersItsNameHolds) {
  struct Case {
    const char* shows;
    const wchar_t* name;
    bool asItIs;  // the ANSI code page (1252 under Wine here) holds every letter
  };
  const Case cases[] = {
      {"ASCII with a blank", L"plain name", true},
      {"letters of the code page", L"\u00dcber caf\u00e9", true},
      {"a CJK letter", L"\u684c", false},
      {"a letter beyond the BMP", L"\U0001D11E", false},
      {"both among others, with a dot", L"acp \u684c\U0001D11E \u00fc.d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    TempDir dir;
    const std::wstring folder = Widen(dir.path()) + L"\\" + c.name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    const HANDLE file = CreateFileW((folder + L"\\probe.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(file, "found", 5, &written, nullptr);
    CloseHandle(file);

    const std::string path = AnsiPath(folder);
    if (c.asItIs) {
      EXPECT_EQ(Widen(path), folder);
    }
    EXPECT_EQ(path.find('?'), std::string::npos) << path;
    EXPECT_NE(GetFileAttributesA((path + "\\probe.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << path << ": " << GetLastError();
    std::ifstream in(path + "\\probe.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "found") << path;
  }
}

}  // namespace
