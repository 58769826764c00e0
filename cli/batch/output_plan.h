#pragma once
// Where each input's outputs go, decided for the whole batch before any work
// starts, so that no output can replace an input or another input's output.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch/inputs.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "image/core/mirror.h"

namespace cli {

enum class OutputKind { Left, Right, Modified, Overlay };

// The half a result of that kind shows: none for the modified photo and the
// overlay.
image::Side SideOf(OutputKind kind);

struct PlannedOutput {
  OutputKind kind;
  std::filesystem::path path;
};

struct Plan {
  std::vector<PlannedOutput> outputs;
  std::string error;  // set: the input fails with this reason before it is read

  // --resume. When every output is there, the input is skipped: `done` names
  // its own outputs as they stand (with --faces all, the first face's), and
  // `earlier` is its record in the report being replaced, when that report
  // has one for these outputs (cli/report/resume.h). Else the input is done again and
  // `replace` lets it replace any outputs a stopped run left of it.
  std::vector<std::string> done;
  std::shared_ptr<const Record> earlier;  // apart: most plans have none
  bool replace = false;

  bool Skipped() const { return !done.empty(); }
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
// An output that exists fails its input unless --force or --resume.
std::vector<Plan> PlanOutputs(const std::vector<Input>& inputs, const Options& options);

}  // namespace cli
