#pragma once
// Where each input's outputs go, decided for the whole batch before any work
// starts, so that no output can replace an input or another input's output.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/options.h"

namespace cli {

enum class OutputKind { Left, Right, Modified, Overlay };

struct PlannedOutput {
  OutputKind kind;
  std::filesystem::path path;
};

struct Plan {
  std::vector<PlannedOutput> outputs;
  std::string error;  // set: the input fails with this reason before it is read
};

// "photo.left.png" for input "photo.jpg", in `folder` or beside the input.
// The overlay is always a PNG: "photo.axis.png".
std::filesystem::path OutputPath(const std::string& input, const std::string& folder, OutputKind kind,
                                 const std::string& ext);

// The name of one face's output among several: "photo.face2.left.png" for
// "photo.left.png" and face 2.
std::filesystem::path FaceOutputPath(const std::filesystem::path& path, int face);

// Two spellings of one file give the same identity: absolute, with the
// symbolic links of the part that exists resolved.
std::filesystem::path FileIdentity(const std::filesystem::path& path);

// One plan per input, in order. An input whose own error is set keeps it.
std::vector<Plan> PlanOutputs(const std::vector<Input>& inputs, const Options& options);

}  // namespace cli
