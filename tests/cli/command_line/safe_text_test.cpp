// Names from outside, on the terminal and in the report: shown quoted with
// escapes where they hold what could steer a terminal, and kept exactly
// where they are not UTF-8. The terminal forms are what ls prints there.
#include "cli/command_line/safe_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "cli/command_line/progress.h"
#include "cli/report/json_report.h"

namespace {

using cli::Json;

// file holds the readable form of the name in the report, while fileBytes holds its
// percent-encoded bytes, present only when the name is not UTF-8.
struct NameCase {
  const char* what;
  std::string name;
  std::string terminal;                  // on stderr
  std::string file;                      // the report's readable "file"
  std::optional<std::string> fileBytes;  // its "file_bytes", when the name is not UTF-8
};

// On the terminal, printable runs are kept inside single quotes and other bytes become $'...'
// escapes, with a quote shown as \'. In the report, each byte that is not valid UTF-8 becomes a
// replacement character in "file", and "file_bytes" percent-encodes those bytes along with any
// literal percent, so "100%" becomes "100%25".
const NameCase kNames[] = {
    {"plain", "shots/photo.jpg", "shots/photo.jpg", "shots/photo.jpg", std::nullopt},
    {"printable as it is", "it's a b.jpg", "it's a b.jpg", "it's a b.jpg", std::nullopt},
    {"UTF-8", "caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg", std::nullopt},
    {"escape sequence", "a\033[31mred.jpg", "'a'$'\\033''[31mred.jpg'", "a\033[31mred.jpg", std::nullopt},
    {"tab and new line", "tab\there\nx.jpg", "'tab'$'\\t''here'$'\\n''x.jpg'", "tab\there\nx.jpg", std::nullopt},
    {"control first", "\001start", "''$'\\001''start'", "\001start", std::nullopt},
    {"quote and control", "q'\001.jpg", "'q'\\'''$'\\001''.jpg'", "q'\001.jpg", std::nullopt},
    {"delete", "del\x7F.jpg", "'del'$'\\177''.jpg'", "del\x7F.jpg", std::nullopt},
    {"C1 control (CSI)", "c1\xC2\x9Bx.jpg", "'c1'$'\\302\\233''x.jpg'", "c1\xC2\x9Bx.jpg", std::nullopt},
    {"stray byte", "bad\xFF.jpg", "'bad'$'\\377''.jpg'", "bad\xEF\xBF\xBD.jpg", "bad%FF.jpg"},
    {"sequence cut short", "cut\xE2\x82", "'cut'$'\\342\\202'", "cut\xEF\xBF\xBD\xEF\xBF\xBD", "cut%E2%82"},
    {"surrogate", "\xED\xA0\x80z", "''$'\\355\\240\\200''z'", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz", "%ED%A0%80z"},
    {"overlong slash", "a\xC0\xAF", "'a'$'\\300\\257'", "a\xEF\xBF\xBD\xEF\xBF\xBD", "a%C0%AF"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "''$'\\364\\220\\200\\200'",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "%F4%90%80%80"},
    {"percent beside a stray byte", "100%\xFE.jpg", "'100%'$'\\376''.jpg'", "100%\xEF\xBF\xBD.jpg", "100%25%FE.jpg"},
};

TEST(NamesFromOutside, ShowSafelyOnTheTerminalAndStayExactInTheReport) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cli::TerminalName(c.name), c.terminal);

    cli::Record record;
    record.file = c.name;
    record.outputs = {"out/" + c.name + ".left.png"};
    // The output path contains the name, so "outputs_bytes" must appear exactly when "file_bytes"
    // does.
    const Json json = cli::RecordJson(record);
    EXPECT_EQ(json["file"], c.file);
    EXPECT_EQ(json.value("file_bytes", Json()), c.fileBytes ? Json(*c.fileBytes) : Json());
    EXPECT_EQ(json.contains("outputs_bytes"), c.fileBytes.has_value());

    // Through the report's text and back, the names are the names.
    const Json read = cli::ReportRecords(cli::ReportHead() + cli::ReportEntry(json, true) + cli::ReportEnd(false))[0];
    EXPECT_EQ(cli::ExactNames(read, "file"), c.name);
    EXPECT_EQ(cli::ExactNames(read, "outputs"), Json::array({record.outputs[0]}));
  }
}

TEST(NamesFromOutside, TheProgressShowsNoCharacterThatSteersTheTerminal) {
  cli::Record failed;
  failed.file = "a\033]0;title\007.jpg";
  failed.error = "output out/a\033]0;title\007.left.png exists";
  failed.note = "no face found";
  cli::Record done;
  done.file = "b\033[2J.jpg";
  done.outputs = {"out/b\033[2J.left.png"};
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "with the bar" : "line by line");
    std::ostringstream err;
    // true shows a progress bar; false writes one line per input.
    cli::Progress progress(err, terminal, 2);
    progress.Done(failed);
    progress.Done(done);
    progress.Finish();
    std::string shown = err.str();
    // The bar's own control sequence is the only one.
    for (std::size_t at = shown.find("\r\033[K"); at != std::string::npos; at = shown.find("\r\033[K")) {
      shown.erase(at, 4);
    }
    EXPECT_EQ(shown.find_first_of("\033\007"), std::string::npos) << shown;
    // The input's name is quoted, while the path inside the error's own text shows its control
    // bytes as backslash escapes.
    EXPECT_NE(shown.find("error: 'a'$'\\033'']0;title'$'\\a''.jpg': output out/a\\033]0;title\\a.left.png exists\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("note: 'a'$'\\033'']0;title'$'\\a''.jpg': no face found\n"), std::string::npos) << shown;
    if (!terminal) {
      EXPECT_NE(shown.find("done: 'b'$'\\033''[2J.jpg' (angle 0, shift 0) -> 'out/b'$'\\033''[2J.left.png'\n"),
                std::string::npos)
          << shown;
    }
  }
}

TEST(PercentDecoded, RefusesAPercentWithoutTwoHexDigits) {
  // %2f, %25 and %FF decode to '/', '%' and byte 0xFF, so lower-case and upper-case hex are both
  // accepted.
  EXPECT_EQ(cli::PercentDecoded("a%2fb%25%FF"), std::string("a/b%\xFF"));
  // A percent must be followed by two hex digits. A lone %, a single digit, a non-hex digit or a
  // second % gives nullopt.
  for (const char* text : {"%", "a%F", "%G0", "%%"}) EXPECT_EQ(cli::PercentDecoded(text), std::nullopt) << text;
}

}  // namespace
