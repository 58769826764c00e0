#pragma once
// The BlazeFace face detector (MediaPipe's, Apache-2.0) run by OpenCV's dnn
// module: one square colour picture in, faces out, each with a score, a
// square box and six key points (both eyes, the nose tip, the mouth's
// middle and both ear tragions).
//
// The ONNX files come in two sizes: 128 x 128 pixels for faces that fill
// much of the picture, and 256 x 256 for faces down to a few pixels between
// the eyes. Both give 896 anchors: 16 x 16 cells of two and 8 x 8 cells of
// six; each anchor's box and points are offsets from its cell's middle, in
// input pixels (blaze_anchors.h), and the anchors that see one face are
// blended into one (blaze_blending.h).
//
// A network keeps scratch state while it runs, so every caller takes one of
// a small pool, each built from the same model bytes. Building a network
// and its first run cost several runs' time, and each holds its layers'
// buffers: a caller that finds every network busy waits a little for one to
// come back before it builds another, up to a number given; beyond it
// callers wait.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cv {
class Mat;
}  // namespace cv

namespace image {

struct BlazePoint {
  float x = 0, y = 0;
};

// A face as the network sees it, in the input picture's pixels (x to the
// right, y down). The points are, in order, the eye on the picture's left
// and the one on its right as the face stands upright, the nose tip, the
// mouth's middle, and the ear tragions on the left and on the right.
struct BlazeDetection {
  float score = 0;  // 0..1
  BlazePoint centre;
  float size = 0;  // the box's side
  std::array<BlazePoint, 6> points;
};

class BlazeFace {
 public:
  // Throws std::runtime_error (starting with `name`) when the bytes are no
  // model OpenCV can read, or the model's outputs are not BlazeFace's.
  BlazeFace(std::span<const std::uint8_t> model, int inputSide, std::string name, int mostNetworks);
  ~BlazeFace();
  BlazeFace(const BlazeFace&) = delete;
  BlazeFace& operator=(const BlazeFace&) = delete;

  int InputSide() const { return side_; }
  // Runs the network once on a blank picture: throws std::runtime_error
  // when it does not run at this input size or its outputs are not
  // BlazeFace's. The first run also sets up the layers' buffers.
  void Check() const;

  // Every anchor scoring at least `minScore`, overlapping ones blended into
  // one (weighted by score, as MediaPipe does), best first. `rgb` is
  // CV_8UC3, InputSide() square, red first. Throws std::runtime_error as
  // Check() does.
  std::vector<BlazeDetection> Detect(const cv::Mat& rgb, float minScore) const;

 private:
  struct Pool;
  void CheckSizes(const std::vector<cv::Mat>& outputs) const;
  int side_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace image
