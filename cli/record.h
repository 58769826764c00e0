#pragma once
// What became of one input: the values used, the scores and the outputs
// written, or the reason it failed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A face as the report shows it, in the input's pixels.
struct FaceRecord {
  int left = 0, top = 0, width = 0, height = 0;
  std::optional<std::array<double, 4>> eyes;  // left x, y, right x, y (as seen in the photo)
  std::string detector;
};

struct Record {
  std::string file;
  std::optional<double> angle;  // degrees, as drawn
  std::optional<std::int32_t> shift;
  std::string side;
  std::optional<double> scoreBefore;  // mirror difference of the photo as it is
  std::optional<double> scoreAfter;   // and of the modified photo
  std::vector<std::string> outputs;
  std::string error;  // empty: done
  // With --resume, why the input was not done again ("outputs exist"):
  // its outputs are those of an earlier run.
  std::string skipped;
  // With --auto: the face the axis was found from (or none), where it came
  // from ("face" or "whole photo"), the eye line's own angle beside the one
  // searched, and a warning when the two disagree.
  std::optional<FaceRecord> face;
  std::string axisFrom;
  std::optional<double> landmarkAngle;
  std::string warning;
  std::string note;  // one line for the user, as "no face found"
  // With --faces all, the second and further faces, each with its own angle,
  // shift, score after and outputs.
  std::vector<Record> otherFaces;

  // The review page's small pictures of this input (--sheet): the photo with
  // its axis drawn and the two results. Empty when none was made.
  std::string thumbInput;
  std::string thumbLeft;
  std::string thumbRight;

  bool Failed() const { return !error.empty(); }
  bool Skipped() const { return !skipped.empty(); }
};

}  // namespace cli
