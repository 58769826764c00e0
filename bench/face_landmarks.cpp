// The face finder's key points against the hand marks of the portraits
// (tests/cli/data/eyes.txt and landmarks.txt), on copies turned by every
// STEP degrees from -180 (default 5) with white corners: how many copies
// give the face, how far its eyes, nose tip and mouth lie from the marks
// (mean and worst, in pixels and in eye distances), the roll's error, and
// the CPU time per copy (--faces largest, as --auto looks). Then the face's
// axis on the copies the tests turn (drawn as the programs draw): the eye
// line's tilt after drawing with the axis found, and how far the axis
// passes from the eyes' midpoint and from the mouth, in eye distances
// (the tests allow 3 degrees and a tenth).
//
//   trelvik_face_landmarks [STEP]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/face_axis.h"
#include "image/analysis/faces.h"
#include "image/codecs/decode_image.h"
#include "image/core/update_pipeline.h"

namespace {

using image::PointF;

struct Marks {
  PointF leftEye, rightEye, nose, mouth;
};

// photo name -> the numbers of its line in one of the marks files.
std::map<std::string, std::vector<double>> ReadTable(const std::string& file) {
  std::ifstream in(std::string(TRELVIK_CLI_TEST_DATA) + "/" + file);
  if (!in) throw std::runtime_error("cannot open " + file);
  std::map<std::string, std::vector<double>> table;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    table[name] = {std::istream_iterator<double>(fields), std::istream_iterator<double>()};
  }
  return table;
}

image::Surface Load(const std::string& name) {
  std::ifstream in(std::string(TRELVIK_CLI_TEST_DATA) + "/" + name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return image::DecodeImage(bytes, 100'000'000);
}

// Turned clockwise by `degrees` about the middle, sampled between pixel
// centres, white where the photo does not reach.
image::Surface Turned(const image::Surface& photo, double degrees) {
  const double a = image::Radians(degrees), c = std::cos(a), s = std::sin(a);
  const double mx = photo.Width() / 2.0, my = photo.Height() / 2.0;
  image::Surface out(photo.Width(), photo.Height());
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
      const double ux = mx + c * dx + s * dy - 0.5, uy = my - s * dx + c * dy - 0.5;
      const int x0 = static_cast<int>(std::floor(ux)), y0 = static_cast<int>(std::floor(uy));
      if (x0 < 0 || y0 < 0 || x0 + 1 >= photo.Width() || y0 + 1 >= photo.Height()) {
        out.Row(y)[x] = 0xFFFFFFFFu;
        continue;
      }
      const double fx = ux - x0, fy = uy - y0;
      std::uint32_t pixel = 0xFF000000u;
      for (const int shift : {0, 8, 16}) {
        const auto at = [&](int px, int py) { return (photo.Row(py)[px] >> shift) & 0xFF; };
        const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
        pixel |= static_cast<std::uint32_t>(std::lround(v)) << shift;
      }
      out.Row(y)[x] = pixel;
    }
  }
  return out;
}

// Where the turn about the middle puts a photo point (the drawing's turn,
// axis_geometry.h).
PointF TurnedPoint(const image::Surface& photo, double degrees, PointF p) {
  return image::AxisGeometry(photo.Width(), photo.Height(), degrees).Drawn(0, p);
}

double Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Error {
  double sum = 0, worst = 0;
  void Add(double e) { sum += e, worst = std::max(worst, e); }
};

// The axis found on the copies the tests turn, one line each.
void AxisRows(const image::FaceFinder& finder, const std::string& name, const image::Surface& photo,
              const Marks& marks) {
  for (const int angle : {0, 25, -40, 90, 135, 180}) {
    image::Surface modified(photo.Width(), photo.Height()), result(photo.Width(), photo.Height());
    image::RunUpdate(photo, modified, result, {static_cast<float>(angle), 0, image::Side::None, false});
    const image::AxisGeometry drawing(photo.Width(), photo.Height(), angle);
    const Marks m{drawing.Drawn(0, marks.leftEye), drawing.Drawn(0, marks.rightEye), drawing.Drawn(0, marks.nose),
                  drawing.Drawn(0, marks.mouth)};
    const std::vector<image::Face> faces = finder.Find(modified, image::FaceCount::Largest);
    const std::optional<image::FaceAxis> found =
        faces.empty() ? std::nullopt : image::FindFaceAxis(modified, faces.front());
    if (!found) {
      std::printf("%-28s %5d  no axis from a face\n", name.c_str(), angle);
      continue;
    }
    const image::AxisGeometry axis(photo.Width(), photo.Height(), found->axis.angle);
    const double d = Distance(m.leftEye, m.rightEye);
    const PointF middle{(m.leftEye.x + m.rightEye.x) / 2, (m.leftEye.y + m.rightEye.y) / 2};
    std::printf(
        "%-28s %5d %7.1f %5d %8.2f %9.3f %9.3f  %s\n", name.c_str(), angle, found->axis.angle, found->axis.shift,
        image::LevellingAngle(axis.Drawn(found->axis.shift, m.leftEye), axis.Drawn(found->axis.shift, m.rightEye)),
        axis.DistanceFromAxis(found->axis.shift, middle) / d, axis.DistanceFromAxis(found->axis.shift, m.mouth) / d,
        found->warning.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int step = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto eyes = ReadTable("eyes.txt"), points = ReadTable("landmarks.txt");
  const image::FaceFinder finder;
  std::vector<std::pair<std::string, Marks>> portraits;
  std::printf("%-28s %6s %18s %18s %18s %14s %8s\n", "photo", "found", "eyes px (ed)", "nose px (ed)", "mouth px (ed)",
              "roll deg", "ms");
  for (const auto& [name, e] : eyes) {
    const std::vector<double>& p = points.at(name);
    const Marks marks{{e[0], e[1]}, {e[2], e[3]}, {p[0], p[1]}, {p[2], p[3]}};
    const double eyeDistance = Distance(marks.leftEye, marks.rightEye);
    const double roll = -image::LevellingAngle({e[0], e[1]}, {e[2], e[3]});
    const image::Surface photo = Load(name);
    portraits.emplace_back(name, marks);
    Error eye, nose, mouth, rollError;
    int found = 0, copies = 0;
    double cpu = 0;
    for (int angle = -180; angle < 180; angle += step, ++copies) {
      const image::Surface turned = Turned(photo, angle);
      const std::clock_t start = std::clock();
      const std::vector<image::Face> faces = finder.Find(turned, image::FaceCount::Largest);
      cpu += 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      const PointF l = TurnedPoint(photo, angle, marks.leftEye), r = TurnedPoint(photo, angle, marks.rightEye);
      if (faces.empty() || Distance(faces.front().landmarks->leftEye, l) > eyeDistance / 2) continue;
      const image::Face& f = faces.front();
      ++found;
      eye.Add((Distance(f.landmarks->leftEye, l) + Distance(f.landmarks->rightEye, r)) / 2);
      nose.Add(Distance(f.landmarks->nose, TurnedPoint(photo, angle, marks.nose)));
      mouth.Add(Distance(f.landmarks->mouth, TurnedPoint(photo, angle, marks.mouth)));
      rollError.Add(std::abs(std::remainder(f.roll - (roll + angle), 360.0)));
    }
    const auto show = [&](const Error& x) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f/%.1f (%.3f)", found ? x.sum / found : 0.0, x.worst,
                    found ? x.sum / found / eyeDistance : 0.0);
      return std::string(text);
    };
    char rolls[32];
    std::snprintf(rolls, sizeof rolls, "%.1f/%.1f", found ? rollError.sum / found : 0.0, rollError.worst);
    std::printf("%-28s %3d/%-3d %18s %18s %18s %14s %8.1f\n", name.c_str(), found, copies, show(eye).c_str(),
                show(nose).c_str(), show(mouth).c_str(), rolls, cpu / copies);
  }
  std::printf("\n%-28s %5s %7s %5s %8s %9s %9s  %s\n", "photo", "turn", "angle", "shift", "tilt deg", "eyes (ed)",
              "mouth (ed)", "warning");
  for (const auto& [name, marks] : portraits) AxisRows(finder, name, Load(name), marks);
  return 0;
}
