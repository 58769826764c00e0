#pragma once
// What became of one input: the values used, the scores and the outputs
// written, or the reason it failed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A face's key points, in the input's pixels (x, y): left and right as on
// the face turned upright.
struct FacePoints {
  std::array<double, 2> leftEye{}, rightEye{}, nose{}, mouth{}, leftEar{}, rightEar{};
};

// A face as the report shows it, in the input's pixels.
struct FaceRecord {
  int left = 0, top = 0, width = 0, height = 0;  // its square as it stands upright
  std::optional<std::array<double, 4>> eyes;     // left x, y, right x, y
  std::string detector;
  std::optional<double> score;  // the detector's confidence, 0..1
  std::optional<double> roll;   // the head's turn, degrees clockwise
  std::optional<double> yaw;    // the head turned to one side, degrees
  std::optional<FacePoints> landmarks;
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
  // Faces found but left out: true profiles (an eye hidden), which have no
  // mirror axis. The report lists them as "faces_left_out".
  int profilesLeftOut = 0;
  // How the file was read, when the user should know (stray bytes skipped
  // in a JPEG, the first of several pages): the decoder's note, also kept
  // in the report, where `note` is only told on the terminal.
  std::string readNote;
  // With --faces all, the second and further faces, each with its own angle,
  // shift, score after and outputs.
  std::vector<Record> otherFaces;

  // The review page's small pictures of this input (--sheet): the photo with
  // its axis drawn and the two results. Empty when none was made.
  std::string thumbInput;
  std::string thumbLeft;
  std::string thumbRight;
  // The editor's preview of the whole photo (the input's own record only).
  std::string thumbPreview;

  bool Failed() const { return !error.empty(); }
  // The record of the input's own face (0) or of the (k + 1)-th face (k).
  Record& OfFace(std::size_t index) { return index == 0 ? *this : otherFaces[index - 1]; }
  bool Skipped() const { return !skipped.empty(); }
};

}  // namespace cli
