// Outside text on its way into one message or log line: control characters escaped, every other
// byte kept, a long text cut.
#include "common/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineText, EscapesControlCharactersAndKeepsEveryOtherByte) {
  struct Case {
    const char* shows;
    std::string text;
    std::string line;
  };
  // Control bytes such as CR, LF, NUL, tab, escape and DEL become <U+XXXX> escapes; bytes from
  // 0x80 up pass untouched, whether or not they form UTF-8.
  const Case cases[] = {
      {"plain text and backslashes", R"(\\.\DISPLAY1)", R"(\\.\DISPLAY1)"},
      {"CR, LF and NUL", std::string("A\r\nR: {}\0B", 10), "A<U+000D><U+000A>R: {}<U+0000>B"},
      {"tab, escape and DEL", "\t\x1B[2J\x7F", "<U+0009><U+001B>[2J<U+007F>"},
      {"bytes of 0x80 and above, UTF-8 or not", "Caf\xC3\xA9 \xFF\x85", "Caf\xC3\xA9 \xFF\x85"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLineText(c.text), c.line) << c.shows;
}

// A cut that would fall inside a multi-byte sequence moves back to that sequence's first byte, so
// "12" followed by a four-byte sequence keeps only "12" for limits 3 to 5. Continuation bytes with
// no lead byte are cut exactly at the limit.
TEST(ShortLineText, CutsALongTextAndSaysHowLongItWas) {
  struct Case {
    const char* shows;
    std::string text;
    size_t maxBytes;
    std::string line;
  };
  // The cut counts raw bytes before escaping, and the bracketed count is the whole text's length:
  // CR, LF, 34567 with a limit of 3 keeps three bytes, escapes the two control bytes and says 7
  // bytes.
  const Case cases[] = {
      {"as long as allowed: whole", "12345", 5, "12345"},
      {"one byte more: cut", "123456", 5, "12345... (6 bytes)"},
      {"escaped after the cut", "\r\n34567", 3, "<U+000D><U+000A>3... (7 bytes)"},
      {"not inside a UTF-8 sequence", "1234\xE2\x82\xAC", 5, "1234... (7 bytes)"},
      {"a sequence that fits whole stays", "12\xE2\x82\xAC" "67", 5, "12\xE2\x82\xAC... (7 bytes)"},
      {"a 4-byte sequence cut after its first byte goes whole", "12\xF0\x9F\x98\x80" "7", 3,
       "12... (7 bytes)"},
      {"a 4-byte sequence cut after its second byte goes whole", "12\xF0\x9F\x98\x80" "7", 4,
       "12... (7 bytes)"},
      {"a 4-byte sequence cut after its third byte goes whole", "12\xF0\x9F\x98\x80" "7", 5,
       "12... (7 bytes)"},
      {"a 4-byte sequence that fits whole stays", "12\xF0\x9F\x98\x80" "7", 6,
       "12\xF0\x9F\x98\x80... (7 bytes)"},
      {"continuation bytes without a lead are cut where asked", "1234\x82\x82\x82\x82", 6,
       "1234\x82\x82... (8 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortLineText(c.text, c.maxBytes), c.line) << c.shows;
}

// Only the start of a longer text was kept: the line says the text was longer than that start.
TEST(ShortLineTextOfStart, SaysTheTextWentOnPastItsStart) {
  struct Case {
    const char* shows;
    std::string start;
    size_t maxBytes;
    std::string line;
  };
  // The count is the start's own length, preceded by "more than": a start of exactly maxBytes
  // stays whole, yet still gets the suffix.
  const Case cases[] = {
      {"a start that fits whole", "12345", 5, "12345... (more than 5 bytes)"},
      {"a longer start, cut and escaped", "\r\n34567", 3, "<U+000D><U+000A>3... (more than 7 bytes)"},
      {"not inside a UTF-8 sequence", "1234\xE2\x82\xAC", 5, "1234... (more than 7 bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortLineTextOfStart(c.start, c.maxBytes), c.line) << c.shows;
  }
}

}  // namespace
