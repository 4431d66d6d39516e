#pragma once
// The one writer of a child's message lines: the prefix, the parts streamed in out's own format
// (so numbers come out as out writes them), the end of line with a flush. A message line is one
// line whatever its parts hold: texts from the request, a driver or the firmware may carry any
// byte, and a line feed among them would start a line of any prefix, a second "R: " line among
// them, so their control characters are written escaped (OneLineText). The answer line is JSON
// text, whose writer escapes them itself, and is written as it is.
#include <ostream>
#include <sstream>

#include "common/line_text.h"
#include "common/message_line_kind.h"

template <class... Parts>
void PrintMessageLine(std::ostream& out, MessageLineKind kind, const Parts&... parts) {
  std::ostringstream text;
  text.copyfmt(out);
  text.width(0);
  (text << ... << parts);
  out << MessageLinePrefix(kind)
      << (kind == MessageLineKind::Result ? text.str() : OneLineText(text.str())) << std::endl;
}

// "C: ", shown on the engine's console only.
template <class... Parts>
void PrintConsoleLine(std::ostream& out, const Parts&... parts) {
  PrintMessageLine(out, MessageLineKind::Console, parts...);
}
// "S: ", kept in the engine's run log only.
template <class... Parts>
void PrintLogLine(std::ostream& out, const Parts&... parts) {
  PrintMessageLine(out, MessageLineKind::Log, parts...);
}
// "B: ", logged and shown.
template <class... Parts>
void PrintBothLine(std::ostream& out, const Parts&... parts) {
  PrintMessageLine(out, MessageLineKind::Both, parts...);
}
