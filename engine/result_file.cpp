#include "engine/result_file.h"

#include <windows.h>

#include <stdexcept>

#include "common/result_payload.h"
#include "common/text_helpers.h"
#include "engine/partial_file.h"
#include "engine/retried_replace.h"

namespace {
// The partial file goes beside it, so that the move stays on the same volume and replaces in one
// step.
const char kResultFileName[] = "rawresults.dat";

// Removes the partial file this run created, and only that one, then raises text, which the caller
// made before any clean-up call could change the last error.
[[noreturn]] void FailWith(const std::string& partialName, const std::string& text) {
  DeleteFileA(partialName.c_str());
  throw std::runtime_error(text);
}

void WriteWhole(PartialFile& partial, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(partial.handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                 nullptr) ||
      written != bytes.size() || !FlushFileBuffers(partial.handle.get())) {
    const DWORD code = GetLastError();
    partial.handle.close();
    FailWith(partial.name, ErrorCodeText(code));
  }
  if (!partial.handle.close()) FailWith(partial.name, LastErrorText());
}
}  // namespace

void WriteResultFile(const std::string& documentText, const ZlibCalls& zlib) {
  // Encoded before anything is touched on disk: a failure here leaves the older file alone.
  const std::string content = "rawBenchData=" + EncodeResultPayload(documentText, zlib);
  // A name of this run's own, so that a partial file another run is writing, or one that an ended
  // run left behind, is never opened or removed.
  PartialFile partial = CreatePartialFile(kResultFileName, GetCurrentProcessId());
  WriteWhole(partial, content);
  // Another run in this folder may be moving its file over the same name at this moment: a refusal
  // that passes is tried again, a folder or a read-only file of that name ends the run at once.
  const DWORD code = ReplaceWithFile(partial.name, kResultFileName, GetCurrentProcessId());
  if (code != ERROR_SUCCESS) {
    FailWith(partial.name,
             std::string("cannot replace ") + kResultFileName + ": " + ErrorCodeText(code));
  }
}
