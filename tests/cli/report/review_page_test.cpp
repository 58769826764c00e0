// The review page's cards: what a record holds, escaped, in words, with the
// card's state for filtering and ordering, links to the files it names, and
// a policy that names the page's own script.
#include "cli/report/review_page.h"

#include <gtest/gtest.h>

#include "cli/batch/preview_script.h"
#include "cli/report/sha256.h"

namespace {

// Counts overlapping occurrences too, because the search restarts at `at + 1`; for example, "aa"
// in "aaa" counts 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ReviewPageCards, ShowTheRecordEscapedWithItsStateForFilteringAndOrdering) {
  const cli::Json failed = cli::Json::parse(
      R"({"file": "dir/<b>&x'.jpg", "angle": null, "score_before": null, "score_after": null, "outputs": [],
          "error": "cannot decode: <script>"})");
  // The 4 becomes `data-i`, and the record's own face is `data-face=1`. Paths are made relative to
  // the page folder given as the third argument.
  const std::string failedCard = cli::ReviewPageRow(failed, 4, "/work/pages");
  EXPECT_NE(failedCard.find("<article data-i=4 data-face=1 tabindex=-1 class=\"card failed\""), std::string::npos)
      << failedCard;
  // Inside an attribute, <, >, & and ' all become references, so the name cannot end the attribute
  // or open a tag.
  EXPECT_NE(failedCard.find("data-file=\"dir/&lt;b&gt;&amp;x&#39;.jpg\""), std::string::npos) << failedCard;
  EXPECT_NE(failedCard.find("Failed: cannot decode: &lt;script&gt;"), std::string::npos) << failedCard;
  // The error's raw `<script>` must not appear anywhere, so its text cannot become markup on the
  // page.
  EXPECT_EQ(failedCard.find("<script>"), std::string::npos);
  // With null scores the card gets no `data-score` attribute at all.
  EXPECT_EQ(failedCard.find("data-score"), std::string::npos);
  EXPECT_EQ(failedCard.find("data-preview"), std::string::npos) << "a failed input has nothing to correct";

  // Control characters: kept exactly in the attribute the page hands back,
  // as references; drawn as their pictures where the name is read; never raw.
  const cli::Json controls = cli::Json::parse(
      R"({"file": "d\u0007ir/a\u0001b\u007f.jpg", "angle": null, "outputs": [], "error": "cannot read a\u0001b"})");
  const std::string controlCard = cli::ReviewPageRow(controls, 0, "/work");
  // The name appears in two more places besides the attribute: after the last slash as the link
  // text, and before it in the `dir` div. In both, each control byte is drawn as its picture, a
  // three-byte UTF-8 sequence.
  for (const char* part : {"data-file=\"d&#7;ir/a&#1;b&#127;.jpg\"", ">a\xE2\x90\x81" "b\xE2\x90\xA1.jpg</a>",
                           "<div class=dir>d\xE2\x90\x87ir</div>", "Failed: cannot read a\xE2\x90\x81" "b"}) {
    EXPECT_NE(controlCard.find(part), std::string::npos) << part << "\n" << controlCard;
  }
  // `int{raw}` prints the byte as a number on failure, because the raw byte would not show.
  for (const char raw : {'\x01', '\x07', '\x7F'}) EXPECT_EQ(controlCard.find(raw), std::string::npos) << int{raw};

  // An input a run with --resume skipped: marked, and found by the filter.
  const cli::Json skipped = cli::Json::parse(
      R"({"file": "a.jpg", "angle": 2, "outputs": ["a.left.png"], "error": null, "skipped": "outputs exist"})");
  const std::string skippedCard = cli::ReviewPageRow(skipped, 0, "/work");
  // The `skipped` field sets the card's class and is shown in parentheses after "Skipped".
  EXPECT_NE(skippedCard.find("class=\"card skipped\""), std::string::npos) << skippedCard;
  EXPECT_NE(skippedCard.find("Skipped (outputs exist)"), std::string::npos) << skippedCard;

  const cli::Json warned = cli::Json::parse(
      R"({"file": "/work/photos/a b.jpg", "angle": -2.5, "shift": 3, "side": "both", "score_before": 30.00,
          "score_after": 12.50, "outputs": ["/work/out/a b.left.png", "/work/out/a b.right.png"], "error": null,
          "axis_from": "face", "face": {"x": 10, "y": 20}, "warning": "two faces; the larger is used",
          "thumbnails": {"input": "/work/pages/t/1.input.jpg", "left": "/work/pages/t/1.left.jpg", "right": null,
                         "preview": "/work/pages/t/1.preview.js"}})");
  const std::string card = cli::ReviewPageRow(warned, 0, "/work/pages");
  // `data-gain` is score_before minus score_after: 30.00 - 12.50 = 17.50, called "better" because
  // the score fell. Angle -2.5 reads as turned 2.5 anticlockwise, and shift 3 as moved 3 px to the
  // right. From /work/pages, the thumbnail /work/pages/t/1.left.jpg becomes t/1.left.jpg, the
  // output /work/out/a b.left.png becomes ../out/a%20b.left.png, and the space is percent-encoded.
  for (const char* part :
       {"class=\"card warned\"", "data-angle=\"-2.5\"", "data-shift=\"3\"", "data-score=\"12.50\"",
        "data-gain=\"17.50\"", "data-side=\"both\"", "data-preview=\"t/1.preview.js\"",
        "Turned 2.5\xC2\xB0 anticlockwise, moved 3 px to the right; both halves.",
        "30.00 before, 12.50 after (17.50 better)", "<p class=warning>two faces; the larger is used</p>",
        "<details><summary>details</summary><pre>", "href=\"../photos/a%20b.jpg\"",
        "<a href=\"../out/a%20b.left.png\" tabindex=-1><img loading=lazy decoding=async src=\"t/1.left.jpg\"",
        "src=\"t/1.input.jpg\""}) {
    EXPECT_NE(card.find(part), std::string::npos) << part << "\n" << card;
  }
  // The two pictures are the input and left thumbnails; right is null, so it gets no `img`.
  EXPECT_EQ(Count(card, "<img"), 2u) << "no picture for the right result, which has none";
}

// With --faces all: a card per face, in order, each with its own values,
// pictures and warnings, all naming the same input.
TEST(ReviewPageCards, OneCardPerFaceInOrder) {
  // Each entry of `other_faces` becomes a further card after the record's own, under the same
  // `data-i`.
  const cli::Json record = cli::Json::parse(
      R"({"file": "group.jpg", "angle": 1.5, "shift": -4, "score_before": 20.0, "score_after": 10.0, "outputs": [],
          "error": null, "axis_from": "face", "face": {"yaw": -35.2},
          "thumbnails": {"input": "/p/t/g.input.jpg", "left": null, "right": null, "preview": "/p/t/g.preview.js"},
          "other_faces": [{"file": "group.jpg", "angle": -7, "shift": 12, "score_after": 25.0, "outputs": [],
                           "error": null, "face": {"yaw": 3},
                           "thumbnails": {"input": "/p/t/g.2.input.jpg", "left": null, "right": null}}]})");
  const std::string cards = cli::ReviewPageRow(record, 2, "/p");
  EXPECT_EQ(Count(cards, "<article data-i=2 data-face="), 2u) << cards;
  // The text is split where the second card begins, so each check below sees only one card.
  const std::size_t second = cards.find("data-face=2");
  ASSERT_NE(second, std::string::npos);
  const std::string first = cards.substr(0, second), other = cards.substr(second);
  // Yaw -35.2 is shown rounded to 35, and a negative yaw reads as to the left.
  EXPECT_NE(first.find("head turned 35\xC2\xB0 to the left: check the axis"), std::string::npos) << first;
  EXPECT_NE(first.find("face 1 of 2"), std::string::npos);
  EXPECT_NE(other.find("face 2 of 2"), std::string::npos);
  EXPECT_NE(other.find("data-angle=\"-7\""), std::string::npos) << other;
  EXPECT_NE(other.find("Turned 7\xC2\xB0 anticlockwise, moved 12 px to the right"), std::string::npos) << other;
  // The second face has no score_before of its own, so the input's 20.0 is shown: 20.00 - 25.00 =
  // -5.00, which reads as 5.00 worse and gives `data-gain` -5.00.
  EXPECT_NE(other.find("20.00 before, 25.00 after (5.00 worse)"), std::string::npos) << other;
  EXPECT_NE(other.find("data-gain=\"-5.00\""), std::string::npos) << other;
  EXPECT_NE(other.find("src=\"t/g.2.input.jpg\""), std::string::npos);
  // The further face names no preview of its own, so its card points at the record's preview.
  EXPECT_NE(other.find("data-preview=\"t/g.preview.js\""), std::string::npos) << "the input's one preview";
  EXPECT_EQ(other.find("head turned"), std::string::npos) << "a face looking ahead has no warning";
}

// The record's fields to sentences: a table of cases.
TEST(ReviewPageCards, WarningsInWords) {
  // Yaw 12 gives no words, while 20 and 35.4 do, so the cut falls between 12 and 20. A stored
  // warning beginning "head turned" is replaced by the yaw sentence; another stored warning is
  // passed through as written. A whole-photo axis with a null face gives the no-face sentence.
  struct Case {
    const char* record;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {R"({"axis_from": "face", "face": {"yaw": 12}})", {}},
      {R"({"axis_from": "face", "face": {"yaw": 35.4}})", {"head turned 35\xC2\xB0 to the right: check the axis"}},
      {R"({"axis_from": "face", "face": {"yaw": -20}, "warning": "head turned: mirrored halves differ"})",
       {"head turned 20\xC2\xB0 to the left: check the axis"}},
      {R"({"axis_from": "whole photo", "face": null})", {"no face found: the axis is the whole photo's"}},
      {R"({"axis_from": "face", "warning": "eye line disagrees"})", {"eye line disagrees"}},
  };
  for (const Case& c : cases) {
    const cli::Json record = cli::Json::parse(c.record);
    // The same record is given as both arguments here.
    EXPECT_EQ(cli::WarningsInWords(record, record), c.words) << c.record;
  }
}

TEST(ReviewPagePolicy, AllowsNothingRemoteAndNamesThePageScriptByItsHash) {
  const std::string policy = cli::ReviewPagePolicy();
  // `default-src 'none'` refuses every source not named elsewhere. WebAssembly compilation is
  // allowed, but `'unsafe-eval'` is checked below to be absent.
  for (const char* part : {"default-src 'none'", "'wasm-unsafe-eval'", "script-src 'self' 'sha256-"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << "\n" << policy;
  }
  // No "http" anywhere in the policy means no remote address is named.
  EXPECT_EQ(policy.find("http"), std::string::npos);
  EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
  const std::string end = cli::ReviewPageEnd();
  // `+ 8` skips the eight characters of "<script>", so the hash covers exactly the text between
  // the tags; a browser runs an inline script only when these bytes match the hash.
  const std::size_t open = end.find("<script>") + 8, close = end.find("</script>");
  const std::string script = end.substr(open, close - open);
  // The policy must hold the Base64 of the script's SHA-256 digest, quoted with the `sha256-`
  // prefix.
  EXPECT_NE(policy.find("'sha256-" + cli::Base64(cli::Sha256(script)) + "'"), std::string::npos);
}

// Published test vectors.
TEST(Sha256AndBase64, KnownVectors) {
  // Writes each byte as two lowercase hex digits, high half first (b >> 4, then b & 15); for
  // example, 0x5c becomes "5c".
  const auto hex = [](const std::array<std::uint8_t, 32>& digest) {
    std::string out;
    for (const std::uint8_t b : digest) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    return out;
  };
  // The inputs are empty, three bytes, 56 bytes and 1000 bytes. 56 bytes leaves too little room
  // for SHA-256's padding in one 64-byte block, and 1000 bytes spans many blocks.
  EXPECT_EQ(hex(cli::Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(cli::Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(cli::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(cli::Sha256(std::string(1000, 'a'))),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  const auto b64 = [](std::string_view text) {
    return cli::Base64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  // Every three bytes become four characters. A leftover single byte gives two characters and
  // "==", and two leftover bytes give three and "=". The last case checks that high bytes are read
  // unsigned and come out as the '/' of the alphabet.
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"\xff\xfe\xfd", "//79"}};
  for (const auto& [text, encoded] : cases) EXPECT_EQ(b64(text), encoded) << text;
  // The bytes 'f','o','o' appear Base64-encoded as "Zm9v" after the id, width and height, in one
  // call ending with ";\n".
  const std::string script = cli::PreviewScript("ab12", 4000, 3000, std::vector<std::uint8_t>{'f', 'o', 'o'});
  EXPECT_EQ(script, "trelvikPreview(\"ab12\",4000,3000,\"Zm9v\");\n");
}

}  // namespace
