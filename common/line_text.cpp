/*
 * Escapes text so that it stays on one line, and cuts it to a byte bound without splitting a UTF-8
 * sequence. Utf8CutAt finds the cut, OneLineText escapes control bytes, and the two Short
 * functions combine them: the cut comes first and the escaping after it, so the result may be
 * longer than maxBytes.
 */
#include "common/line_text.h"

namespace {
bool IsControl(unsigned char code) { return code < 0x20 || code == 0x7F; }
bool IsContinuation(unsigned char code) { return (code & 0xC0) == 0x80; }
}  // namespace

size_t Utf8CutAt(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t cut = maxBytes;
  // Example: maxBytes 5, bytes 3 and 4 are continuations and byte 3 is an 0xE2 lead. The walk goes
  // back from 5 to 3, and the cut becomes 3. A walk that meets no lead within three steps, or at
  // byte 0, keeps maxBytes.
  if (IsContinuation(text[maxBytes])) {
    // The cut would split a sequence: cut before its lead byte, where there is one.
    size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && IsContinuation(text[lead])) --lead;
    if (static_cast<unsigned char>(text[lead]) >= 0xC0) cut = lead;
  }
  return cut;
}

std::string OneLineText(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (!IsControl(code)) {
      line += c;
      continue;
    }
    // A line feed (0x0A), for example, becomes "<U+000A>".
    line += "<U+00";
    line += kHex[code >> 4];
    line += kHex[code & 0x0F];
    line += '>';
  }
  return line;
}

std::string ShortLineText(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return OneLineText(text);
  // Example: with a 20-byte text and maxBytes 8, the result is the escaped first 8 bytes or fewer,
  // then "... (20 bytes)".
  return OneLineText(text.substr(0, Utf8CutAt(text, maxBytes))) + "... (" +
         std::to_string(text.size()) + " bytes)";
}

std::string ShortLineTextOfStart(const std::string& start, size_t maxBytes) {
  return OneLineText(start.substr(0, Utf8CutAt(start, maxBytes))) + "... (more than " +
         std::to_string(start.size()) + " bytes)";
}
