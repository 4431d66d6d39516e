#pragma once
// Makes a folder the process's working directory for one scope, for code that works relative to it.
#include <windows.h>

#include <string>

class ScopedCurrentDirectory {
 public:
  // The folder left is kept wide: the build folder's name may hold letters that the ANSI code
  // page lacks.
  explicit ScopedCurrentDirectory(const std::string& path) {
    wchar_t previous[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, previous);
    previous_.assign(previous, n < MAX_PATH ? n : 0);
    SetCurrentDirectoryA(path.c_str());
  }
  ~ScopedCurrentDirectory() { SetCurrentDirectoryW(previous_.c_str()); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::wstring previous_;
};
