#include "cli/command_line/safe_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cwchar>

namespace cli {
namespace {

// The C library's UTF-8 locale, built into glibc. Without it every byte from
// 0x80 on counts as a stray byte: escaped on the terminal, kept by its
// percent-encoded form in reports.
locale_t Utf8Locale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}

struct Character {
  std::size_t length;  // in bytes; 0 for a byte that starts no valid sequence
  bool printable;
};

Character CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, lead >= 0x20 && lead < 0x7F};
  const locale_t utf8 = Utf8Locale();
  if (utf8 == locale_t{}) return {0, false};
  const locale_t previous = uselocale(utf8);
  std::mbstate_t state{};
  wchar_t code = 0;
  const std::size_t length = std::mbrtowc(&code, text.data() + at, text.size() - at, &state);
  uselocale(previous);
  // The decoder takes the old five- and six-byte forms and code points past
  // U+10FFFF, which UTF-8 no longer has; (size_t)-1 and -2 are errors.
  if (length == 0 || length > 4 || static_cast<unsigned long>(code) > 0x10FFFF) return {0, false};
  return {length, iswprint_l(static_cast<wint_t>(code), utf8) != 0};
}

bool AllAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A character that is not printable, byte by byte, as a C escape.
void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kShort[] = "abtnvfr";  // \a to \r are 7 to 13
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += '\\';
    if (byte >= 7 && byte <= 13) {
      out += kShort[byte - 7];
    } else {
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    }
  }
}

bool AllPrintable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Character c = CharacterAt(text, at);
    if (c.length == 0 || !c.printable) return false;
    at += c.length;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  if (AllAscii(text)) return true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterAt(text, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  if (AllAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterAt(text, at).length;
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string PercentEncoded(std::string_view bytes, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string PercentEncoded(std::string_view bytes) {
  return PercentEncoded(bytes, [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%'; });
}

std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    if (text.size() - at < 3) return std::nullopt;
    const int high = HexValue(text[at + 1]), low = HexValue(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return out;
}

// ls's shell-escape quoting: the name in single quotes; a run of characters
// that are not printable closes them and goes in $'...' as C escapes; a
// quote of the name becomes '\''.
std::string TerminalName(std::string_view name) {
  if (AllPrintable(name)) return std::string(name);
  std::string out(1, '\'');
  bool escaping = false;  // inside $'...'
  for (std::size_t at = 0; at < name.size();) {
    const Character c = CharacterAt(name, at);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    if (!c.printable) {
      if (!escaping) out += "'$'";
      escaping = true;
      AppendEscaped(out, name.substr(at, length));
    } else if (name[at] == '\'') {
      out += "'\\''";
      escaping = false;
    } else {
      if (escaping) out += "''";
      escaping = false;
      out.append(name, at, length);
    }
    at += length;
  }
  return out + "'";
}

std::string TerminalText(std::string_view text) {
  if (AllPrintable(text)) return std::string(text);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = CharacterAt(text, at);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    if (c.printable) {
      out.append(text, at, length);
    } else {
      AppendEscaped(out, text.substr(at, length));
    }
    at += length;
  }
  return out;
}

std::string TerminalLines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += TerminalText(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace cli
