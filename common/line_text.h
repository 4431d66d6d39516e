#pragma once
// Text from outside (a request, a driver library, a file another program wrote) on its way into
// one message line or log line, which it must neither end nor split.
#include <cstddef>
#include <string>

// Every control character (the bytes 0x00 to 0x1F and 0x7F) becomes "<U+00XX>" with the code in
// capital hexadecimal, as the JSON library's own messages show one: a carriage return, a line feed
// or a NUL from outside stays visible inside the line. Every other byte passes unchanged.
std::string OneLineText(const std::string& text);

// How much of the start of text to keep, at most maxBytes, without splitting a UTF-8 sequence: the
// whole of a text that fits; else maxBytes, or fewer where a sequence begins before that bound and
// goes on past it (continuation bytes without a lead before them are cut where asked).
size_t Utf8CutAt(const std::string& text, size_t maxBytes);

// OneLineText of the first maxBytes bytes of text, cut before a UTF-8 sequence that would not fit
// whole; a longer text is followed by "... (<its length> bytes)".
std::string ShortLineText(const std::string& text, size_t maxBytes);
// The same for the start of a longer text, when only that start was kept: followed, whatever its
// length, by "... (more than <the start's length> bytes)".
std::string ShortLineTextOfStart(const std::string& start, size_t maxBytes);
