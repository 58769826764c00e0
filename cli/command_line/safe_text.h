#pragma once
// Text from outside the program, file names above all, which may hold any
// bytes: shown safely on a terminal, made valid UTF-8 where a format needs
// it (JSON, HTML), and kept exactly where the name must be found again.
//
// Characters are read as UTF-8 (RFC 3629) by the C library's decoder, and
// what is printable is what its UTF-8 locale says, as for ls. A byte that
// starts no valid sequence is a character of its own, never printable.
#include <optional>
#include <string>
#include <string_view>

namespace cli {

bool IsValidUtf8(std::string_view text);
// Each byte that belongs to no valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// A name's exact bytes in printable ASCII, percent-encoded as in RFC 3986:
// every byte outside ' ' to '~', and '%' itself, as %XX (upper-case hex).
// urllib.parse.unquote_to_bytes in Python gives the bytes back.
std::string PercentEncoded(std::string_view bytes);
// The same with the bytes `keep` accepts left as they are.
std::string PercentEncoded(std::string_view bytes, bool (*keep)(unsigned char));
// Nothing when a '%' is not followed by two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text);

// A file name for a line on a terminal: as it is when every character is
// printable, else quoted with escapes as ls shows it there
// ('a'$'\033''[31m.jpg' for "a", ESC, "[31m.jpg").
std::string TerminalName(std::string_view name);
// Free text (a reason, a note) with every character that is not printable
// written as an escape (\n, \033, \377), without quotes.
std::string TerminalText(std::string_view text);
// Lines of such text, each ending as it did.
std::string TerminalLines(std::string_view text);

}  // namespace cli
