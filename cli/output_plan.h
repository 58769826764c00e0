#pragma once
// Where each input's outputs go, decided for the whole batch before any work
// starts, so that no output can replace an input or another input's output.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/options.h"

namespace cli {

enum class OutputKind { Left, Right, Modified };

struct PlannedOutput {
  OutputKind kind;
  std::filesystem::path path;
};

struct Plan {
  std::vector<PlannedOutput> outputs;
  std::string error;  // set: the input fails with this reason before it is read
};

// "photo.left.png" for input "photo.jpg", in `folder` or beside the input.
std::filesystem::path OutputPath(const std::string& input, const std::string& folder, OutputKind kind,
                                 const std::string& ext);

// One plan per input, in order. An input whose own error is set keeps it.
std::vector<Plan> PlanOutputs(const std::vector<Input>& inputs, const Options& options);

}  // namespace cli
