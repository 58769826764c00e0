#include "image/analysis/blaze_face.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "image/analysis/blaze_anchors.h"
#include "image/analysis/blaze_blending.h"

namespace image {
namespace {

// The outputs' names: the scores of each layer, then the boxes of each.
const std::vector<std::string> kOutputs = {"Identity", "Identity_1", "Identity_2", "Identity_3"};

std::vector<std::string> OutputNames() {
  std::vector<std::string> names;
  for (const std::string& n : kOutputs) names.push_back(n + ":0");
  return names;
}

}  // namespace

struct BlazeFace::Pool {
  std::span<const std::uint8_t> model;
  std::string name;
  std::mutex mutex;
  std::condition_variable returned;
  std::vector<std::unique_ptr<cv::dnn::Net>> idle;
  int made = 0, most = 1;
  int waiting = 0;  // callers waiting for a network to come back

  std::unique_ptr<cv::dnn::Net> Load() const {
    auto net = std::make_unique<cv::dnn::Net>();
    try {
      *net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
    } catch (const cv::Exception& e) {
      throw std::runtime_error(name + ": not a model OpenCV can run (" + e.err + ")");
    }
    if (net->empty()) throw std::runtime_error(name + ": not a model OpenCV can run (empty network)");
    std::vector<std::string> outputs = net->getUnconnectedOutLayersNames();
    for (std::string& o : outputs) o = o.substr(0, o.find(':'));
    std::sort(outputs.begin(), outputs.end());
    if (outputs != kOutputs) throw std::runtime_error(name + ": not a face detection model (unexpected outputs)");
    return net;
  }
  // An idle network; or a new one, while there are fewer than `most`, when
  // every network is busy and another caller is already waiting for one (a
  // queue forms); else waits for one to come back. A run takes a few
  // milliseconds and workers spend most of their time on other steps: a lone
  // waiter only waits for a run to end (or for a worker that the system held
  // up in it), and with two workers they take turns. Building a network
  // costs several runs' time and a few megabytes, so it is built only where
  // it is used, and a batch's memory does not hang on how its threads were
  // scheduled.
  std::unique_ptr<cv::dnn::Net> Take() {
    {
      std::unique_lock lock(mutex);
      if (idle.empty() && made > 0 && !(waiting > 0 && made < most)) {
        ++waiting;
        returned.wait(lock, [&] { return !idle.empty() || made == 0; });
        --waiting;
      }
      if (!idle.empty()) {
        std::unique_ptr<cv::dnn::Net> net = std::move(idle.back());
        idle.pop_back();
        return net;
      }
      ++made;
    }
    try {
      return Load();
    } catch (...) {
      const std::lock_guard lock(mutex);
      --made;
      returned.notify_one();
      throw;
    }
  }
  void Give(std::unique_ptr<cv::dnn::Net> net) {
    {
      const std::lock_guard lock(mutex);
      idle.push_back(std::move(net));
    }
    returned.notify_one();
  }
};

BlazeFace::BlazeFace(std::span<const std::uint8_t> model, int inputSide, std::string name, int mostNetworks)
    : side_(inputSide), pool_(std::make_unique<Pool>()) {
  pool_->model = model;
  pool_->name = std::move(name);
  pool_->most = std::max(1, mostNetworks);
  // The callers already work on one photo per core; OpenCV's own threads
  // would only contend with them.
  cv::setNumThreads(1);
  // One network is built now, so that bytes that are no such model are
  // found before any photo is looked at.
  pool_->Give(pool_->Take());
}

void BlazeFace::Check() const {
  const int shape[] = {1, side_, side_, 3};
  const cv::Mat grey(4, shape, CV_32F, cv::Scalar(0));
  std::unique_ptr<cv::dnn::Net> net = pool_->Take();
  std::vector<cv::Mat> outputs;
  try {
    net->setInput(grey);
    net->forward(outputs, OutputNames());
  } catch (const cv::Exception& e) {
    throw std::runtime_error(pool_->name + ": the model does not run (" + e.err + ")");
  }
  CheckSizes(outputs);
  pool_->Give(std::move(net));
}

void BlazeFace::CheckSizes(const std::vector<cv::Mat>& outputs) const {
  const std::size_t expected[] = {512, 384, 512 * kValuesPerAnchor, 384 * kValuesPerAnchor};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].total() != expected[i]) {
      throw std::runtime_error(pool_->name + ": not a face detection model with " + std::to_string(side_) +
                               "-pixel input");
    }
  }
}

BlazeFace::~BlazeFace() = default;

std::vector<BlazeDetection> BlazeFace::Detect(const cv::Mat& rgb, float minScore) const {
  CV_Assert(rgb.type() == CV_8UC3 && rgb.cols == side_ && rgb.rows == side_);
  // The network takes red, green and blue from -1 to 1, laid out as rows of
  // pixels (NHWC), as the picture is.
  cv::Mat input;
  rgb.convertTo(input, CV_32FC3, 2.0 / 255, -1.0);
  const int shape[] = {1, side_, side_, 3};
  const cv::Mat blob(4, shape, CV_32F, input.data);

  // The outputs share the network's buffers: it goes back to the pool only
  // when they have been read.
  struct Lease {
    Pool& pool;
    std::unique_ptr<cv::dnn::Net> net;
    ~Lease() { pool.Give(std::move(net)); }
  } lease{*pool_, pool_->Take()};
  std::vector<cv::Mat> out;
  try {
    lease.net->setInput(blob);
    lease.net->forward(out, OutputNames());
  } catch (const cv::Exception& e) {
    throw std::runtime_error(pool_->name + ": the model does not run (" + e.err + ")");
  }
  CheckSizes(out);

  const auto layer = [&](int i) {
    return AnchorOutputs{{out[i].ptr<float>(), out[i].total()}, {out[i + 2].ptr<float>(), out[i + 2].total()}};
  };
  return BlendOverlapping(DecodeAnchors({layer(0), layer(1)}, side_, minScore), kBlendOverlap);
}

}  // namespace image
