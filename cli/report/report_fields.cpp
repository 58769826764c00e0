#include "cli/report/report_fields.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/command_line/safe_text.h"

namespace cli {
namespace {

Json Omitted() { return Json(Json::value_t::discarded); }

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The angle as written on the command line or found in tenths; scores in
// hundredths; the eye line and the eyes in tenths of a degree and a pixel.
constexpr const char* kAsGiven = "%.10g";
constexpr const char* kHundredths = "%.2f";
constexpr const char* kTenths = "%.1f";

// Numbers as the field writes them, strings valid UTF-8.
void Settle(Json& value, const char* numbers) {
  if (value.is_number_float() && numbers != nullptr) {
    value = std::strtod(NumberText(value, numbers).c_str(), nullptr);
  } else if (value.is_string() && !IsValidUtf8(value.get_ref<const std::string&>())) {
    value = ValidUtf8(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (Json& item : value) Settle(item, numbers);
  }
}

// A whole number that fits: the library's own conversion would cut a
// decimal and make an out-of-range one undefined.
std::int32_t Whole(const Json& value) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t{Limits::max()}) {
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const std::int64_t number = value.get<std::int64_t>();
    if (number >= Limits::min() && number <= Limits::max()) return static_cast<std::int32_t>(number);
  }
  throw Json::type_error::create(302, "not a whole number of 32 bits: " + value.dump(), &value);
}

void Restore(const Json& value, std::optional<double>& target) {
  target = value.is_null() ? std::nullopt : std::optional<double>(value.get<double>());
}

void Restore(const Json& value, std::optional<std::int32_t>& target) {
  target = value.is_null() ? std::nullopt : std::optional<std::int32_t>(Whole(value));
}

std::string TextOf(const Json& value) { return value.is_null() ? std::string() : value.get<std::string>(); }

// The face's members, declared once: each with its numbers' form. The box
// in whole pixels as left, top, width, height (the square as it stands
// upright: drawn turned by `roll` about its middle); the eyes as two points
// (kept from before the key points came); the detector's confidence in
// hundredths; the roll and yaw in tenths of a degree; the key points, named,
// and the eyes in tenths of a pixel.
struct FaceMember {
  std::string_view name;
  Json (*value)(const FaceRecord&);
  // Sets the member from its value in a report read back.
  void (*restore)(const Json&, FaceRecord&);
  const char* numbers;
  // Every report has it; reports written before another member was added
  // lack that one, which then keeps its default.
  bool required = false;
};

Json Point(const std::array<double, 2>& p) { return Json::array({p[0], p[1]}); }

std::array<double, 2> PointOf(const Json& v) { return {v.at(0).get<double>(), v.at(1).get<double>()}; }

// Named in the report as on the face turned upright.
constexpr std::pair<std::string_view, std::array<double, 2> FacePoints::*> kKeyPoints[] = {
    {"left_eye", &FacePoints::leftEye}, {"right_eye", &FacePoints::rightEye}, {"nose", &FacePoints::nose},
    {"mouth", &FacePoints::mouth},      {"left_ear", &FacePoints::leftEar},   {"right_ear", &FacePoints::rightEar},
};

Json KeyPoints(const FaceRecord& f) {
  if (!f.landmarks) return nullptr;
  Json points = Json::object();
  for (const auto& [name, point] : kKeyPoints) points[std::string(name)] = Point((*f.landmarks).*point);
  return points;
}

void RestoreKeyPoints(const Json& v, FaceRecord& f) {
  if (v.is_null()) return;
  FacePoints points;
  for (const auto& [name, point] : kKeyPoints) points.*point = PointOf(v.at(std::string(name)));
  f.landmarks = points;
}

const FaceMember kFaceMembers[] = {
    {"box",
     [](const FaceRecord& f) {
       return Json::array({f.left, f.top, f.width, f.height});
     },
     [](const Json& v, FaceRecord& f) {
       f.left = Whole(v.at(0)), f.top = Whole(v.at(1)), f.width = Whole(v.at(2)), f.height = Whole(v.at(3));
     },
     nullptr, true},
    {"eyes",
     [](const FaceRecord& f) {
       if (!f.eyes) return Json(nullptr);
       const std::array<double, 4>& e = *f.eyes;
       return Json::array({Json::array({e[0], e[1]}), Json::array({e[2], e[3]})});
     },
     [](const Json& v, FaceRecord& f) {
       if (v.is_null()) return;
       const std::array<double, 2> left = PointOf(v.at(0)), right = PointOf(v.at(1));
       f.eyes = {left[0], left[1], right[0], right[1]};
     },
     kTenths, true},
    {"detector", [](const FaceRecord& f) { return Json(f.detector); },
     [](const Json& v, FaceRecord& f) { f.detector = v.get<std::string>(); }, nullptr, true},
    {"score", [](const FaceRecord& f) { return OrNull(f.score); },
     [](const Json& v, FaceRecord& f) { Restore(v, f.score); }, kHundredths},
    {"roll", [](const FaceRecord& f) { return OrNull(f.roll); },
     [](const Json& v, FaceRecord& f) { Restore(v, f.roll); }, kTenths},
    {"yaw", [](const FaceRecord& f) { return OrNull(f.yaw); }, [](const Json& v, FaceRecord& f) { Restore(v, f.yaw); },
     kTenths},
    {"landmarks", KeyPoints, RestoreKeyPoints, kTenths},
};

// The face as the report shows it, in the input's pixels, or null.
Json FaceJson(const Record& r) {
  if (!r.face) return nullptr;
  Json face = Json::object();
  for (const FaceMember& m : kFaceMembers) {
    Json value = m.value(*r.face);
    Settle(value, m.numbers);
    face[std::string(m.name)] = std::move(value);
  }
  return face;
}

void RestoreFace(const Json& value, Record& r) {
  if (value.is_null()) {
    r.face.reset();
    return;
  }
  FaceRecord f;
  for (const FaceMember& m : kFaceMembers) {
    const std::string name(m.name);
    if (m.required) {
      m.restore(value.at(name), f);
    } else if (const auto member = value.find(name); member != value.end()) {
      m.restore(*member, f);
    }
  }
  r.face = std::move(f);
}

// With --faces all: a record per further face.
Json OtherFaces(const Record& r) {
  if (r.otherFaces.empty()) return Omitted();
  Json faces = Json::array();
  for (const Record& face : r.otherFaces) faces.push_back(RecordJson(face));
  return faces;
}

void RestoreOtherFaces(const Json& value, Record& r) {
  for (const Json& face : value) r.otherFaces.push_back(RecordFromJson(face));
}

// Why faces were left out, and how many for each reason: only true
// profiles are, so the list has at most one entry, and none is written
// when no face was left out.
constexpr std::string_view kProfileLeftOut = "profile: one eye hidden";

Json FacesLeftOut(const Record& r) {
  if (r.profilesLeftOut == 0) return Omitted();
  Json entry = Json::object();
  entry["why"] = kProfileLeftOut;
  entry["count"] = r.profilesLeftOut;
  return Json::array({entry});
}

void RestoreFacesLeftOut(const Json& v, Record& r) {
  r.profilesLeftOut = 0;
  for (const Json& entry : v) {
    if (entry.at("why").get<std::string>() == kProfileLeftOut) r.profilesLeftOut += entry.at("count").get<int>();
  }
}

// Only records of a run with a review page have them.
Json Thumbnails(const Record& r) {
  if (r.thumbInput.empty() && r.thumbLeft.empty() && r.thumbRight.empty()) return Omitted();
  Json thumbs = Json::object();
  thumbs["input"] = TextOrNull(r.thumbInput);
  thumbs["left"] = TextOrNull(r.thumbLeft);
  thumbs["right"] = TextOrNull(r.thumbRight);
  if (!r.thumbPreview.empty()) thumbs["preview"] = r.thumbPreview;
  return thumbs;
}

const ReportField kFields[] = {
    {.name = field::kFile,
     .value = [](const Record& r) { return Json(r.file); },
     .restore = [](const Json& v, Record& r) { r.file = v.get<std::string>(); },
     .onPage = OnPage::Own,
     .names = true,
     .required = true},
    {.name = field::kAngle,
     .value = [](const Record& r) { return OrNull(r.angle); },
     .restore = [](const Json& v, Record& r) { Restore(v, r.angle); },
     .onPage = OnPage::Own,
     .numbers = kAsGiven},
    {.name = field::kShift,
     .value = [](const Record& r) { return OrNull(r.shift); },
     .restore = [](const Json& v, Record& r) { Restore(v, r.shift); },
     .onPage = OnPage::Own},
    {.name = "side",
     .value = [](const Record& r) { return Json(r.side); },
     .restore = [](const Json& v, Record& r) { r.side = v.get<std::string>(); },
     .onPage = OnPage::Hidden},
    {.name = field::kScoreBefore,
     .value = [](const Record& r) { return OrNull(r.scoreBefore); },
     .restore = [](const Json& v, Record& r) { Restore(v, r.scoreBefore); },
     .onPage = OnPage::Own,
     .numbers = kHundredths},
    {.name = field::kScoreAfter,
     .value = [](const Record& r) { return OrNull(r.scoreAfter); },
     .restore = [](const Json& v, Record& r) { Restore(v, r.scoreAfter); },
     .onPage = OnPage::Own,
     .numbers = kHundredths},
    {.name = field::kOutputs,
     .value = [](const Record& r) { return Json(r.outputs); },
     .restore = [](const Json& v, Record& r) { r.outputs = v.get<std::vector<std::string>>(); },
     .onPage = OnPage::Own,
     .names = true},
    {.name = field::kError,
     .value = [](const Record& r) { return r.Failed() ? Json(r.error) : Json(nullptr); },
     .restore = [](const Json& v, Record& r) { r.error = TextOf(v); },
     .onPage = OnPage::Own},
    // Only in records of --resume runs: the page marks the row, and its
    // filter can show these alone.
    {.name = field::kSkipped,
     .value = [](const Record& r) { return r.Skipped() ? Json(r.skipped) : Omitted(); },
     .restore = [](const Json& v, Record& r) { r.skipped = TextOf(v); },
     .onPage = OnPage::Own},
    // Its members write their numbers as kFaceMembers says.
    {.name = "face", .value = FaceJson, .restore = RestoreFace},
    {.name = "axis_from",
     .value = [](const Record& r) { return TextOrNull(r.axisFrom); },
     .restore = [](const Json& v, Record& r) { r.axisFrom = TextOf(v); }},
    {.name = "landmark_angle",
     .value = [](const Record& r) { return OrNull(r.landmarkAngle); },
     .restore = [](const Json& v, Record& r) { Restore(v, r.landmarkAngle); },
     .numbers = kTenths},
    {.name = field::kWarning,
     .value = [](const Record& r) { return TextOrNull(r.warning); },
     .restore = [](const Json& v, Record& r) { r.warning = TextOf(v); },
     .onPage = OnPage::Own},
    // Left out when the file was read plainly, as most are.
    {.name = "read_note",
     .value = [](const Record& r) { return r.readNote.empty() ? Omitted() : Json(r.readNote); },
     .restore = [](const Json& v, Record& r) { r.readNote = TextOf(v); }},
    {.name = "other_faces", .value = OtherFaces, .restore = RestoreOtherFaces},
    {.name = "faces_left_out", .value = FacesLeftOut, .restore = RestoreFacesLeftOut},
    // The small pictures belong to the page of the run that writes the record.
    {.name = field::kThumbnails, .value = Thumbnails, .onPage = OnPage::Own, .names = true},
};

bool AllValidUtf8(const Json& value) {
  if (value.is_string()) return IsValidUtf8(value.get_ref<const std::string&>());
  if (!value.is_structured()) return true;
  for (const Json& item : value) {
    if (!AllValidUtf8(item)) return false;
  }
  return true;
}

// The same shape with every string percent-encoded.
Json Encoded(const Json& value) {
  if (value.is_string()) return PercentEncoded(value.get_ref<const std::string&>());
  Json out = value;
  if (value.is_structured()) {
    for (Json& item : out) item = Encoded(item);
  }
  return out;
}

Json Decoded(const Json& readable, const Json& bytes) {
  if (readable.is_string() && bytes.is_string()) {
    const std::optional<std::string> exact = PercentDecoded(bytes.get_ref<const std::string&>());
    return exact ? Json(*exact) : readable;
  }
  Json out = readable;
  if (readable.is_array() && bytes.is_array() && readable.size() == bytes.size()) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Decoded(readable[i], bytes[i]);
  } else if (readable.is_object() && bytes.is_object()) {
    for (auto& [name, item] : out.items()) {
      if (bytes.contains(name)) item = Decoded(item, bytes[name]);
    }
  }
  return out;
}

std::string BytesName(std::string_view name) { return std::string(name) + "_bytes"; }

}  // namespace

std::span<const ReportField> ReportFields() { return kFields; }

const ReportField* FindReportField(std::string_view name, bool* exactNames) {
  for (const ReportField& f : kFields) {
    const bool exact = f.names && name == BytesName(f.name);
    if (name != f.name && !exact) continue;
    if (exactNames != nullptr) *exactNames = exact;
    return &f;
  }
  return nullptr;
}

const char* NumbersNamed(std::string_view name) {
  if (const ReportField* f = FindReportField(name)) return f->numbers;
  for (const FaceMember& m : kFaceMembers) {
    if (m.name == name) return m.numbers;
  }
  return nullptr;
}

Json RecordJson(const Record& record) {
  Json out = Json::object();
  for (const ReportField& f : kFields) {
    Json value = f.value(record);
    if (value.is_discarded()) continue;
    const bool keepBytes = f.names && !AllValidUtf8(value);
    Json bytes = keepBytes ? Encoded(value) : Json();
    Settle(value, f.numbers);
    out[std::string(f.name)] = std::move(value);
    if (keepBytes) out[BytesName(f.name)] = std::move(bytes);
  }
  return out;
}

Record RecordFromJson(const Json& json) {
  if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a record is not an object", &json);
  Record record;
  for (const ReportField& f : kFields) {
    if (f.restore == nullptr) continue;
    const auto member = json.find(std::string(f.name));
    if (member == json.end()) continue;
    f.restore(f.names ? ExactNames(json, f.name) : *member, record);
  }
  return record;
}

Json ExactNames(const Json& record, std::string_view name) {
  const auto readable = record.find(std::string(name));
  if (readable == record.end()) return nullptr;
  const auto bytes = record.find(BytesName(name));
  return bytes == record.end() ? *readable : Decoded(*readable, *bytes);
}

std::string NumberText(const Json& number, const char* numbers) {
  if (number.is_number_integer()) return number.dump();
  char text[64];
  std::snprintf(text, sizeof text, numbers != nullptr ? numbers : "%.10g", number.get<double>());
  return text;
}

}  // namespace cli
