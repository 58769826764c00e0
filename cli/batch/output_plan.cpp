#include "cli/batch/output_plan.h"

#include <map>
#include <string>
#include <system_error>

namespace cli {
namespace {

namespace fs = std::filesystem;

const char* KindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::Left: return "left";
    case OutputKind::Right: return "right";
    case OutputKind::Overlay: return "axis";
    case OutputKind::Modified: break;
  }
  return "modified";
}

std::vector<OutputKind> KindsFor(const Options& options) {
  std::vector<OutputKind> kinds;
  if (options.side != SideChoice::Right) kinds.push_back(OutputKind::Left);
  if (options.side != SideChoice::Left) kinds.push_back(OutputKind::Right);
  if (options.modified) kinds.push_back(OutputKind::Modified);
  if (options.overlay) kinds.push_back(OutputKind::Overlay);
  return kinds;
}

// --resume: the input's own outputs when all of them are there, as named
// (with --faces all, a photo with a face has the first face's names), else
// none. The first face's outputs are named after every further face's
// (job.cpp), so they stand for all.
std::vector<std::string> FinishedOutputs(const Plan& plan, const Options& options) {
  for (const bool numbered : {false, true}) {
    if (numbered && !options.allFaces) break;
    std::vector<std::string> found;
    for (const PlannedOutput& output : plan.outputs) {
      const bool ofFace = numbered && output.kind != OutputKind::Overlay;
      const fs::path path = ofFace ? FaceOutputPath(output.path, 1) : output.path;
      std::error_code error;
      if (!fs::is_regular_file(path, error)) break;
      found.push_back(path.string());
    }
    if (found.size() == plan.outputs.size()) return found;
  }
  return {};
}

}  // namespace

image::Side SideOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::Left: return image::Side::Left;
    case OutputKind::Right: return image::Side::Right;
    case OutputKind::Modified:
    case OutputKind::Overlay: break;
  }
  return image::Side::None;
}

fs::path FileIdentity(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path, error).lexically_normal() : resolved;
}

fs::path OutputPath(const std::string& input, const std::string& folder, OutputKind kind, const std::string& ext) {
  const fs::path in(input);
  return fs::path(folder) /
         (in.stem().string() + "." + KindName(kind) + "." + (kind == OutputKind::Overlay ? "png" : ext));
}

fs::path FaceOutputPath(const fs::path& path, int face) {
  // "stem.KIND.EXT": the face's number goes before the kind.
  const fs::path kindAndStem = path.stem();
  return path.parent_path() / (kindAndStem.stem().string() + ".face" + std::to_string(face) +
                               kindAndStem.extension().string() + path.extension().string());
}

std::vector<Plan> PlanOutputs(const std::vector<Input>& inputs, const Options& options) {
  // Every input that exists, also those that will fail for another reason.
  // Keyed by the identity's text: a path keeps a list of its components
  // besides, several times its size.
  std::map<std::string, std::string> inputFiles;
  for (const Input& input : inputs) {
    std::error_code error;
    if (fs::exists(input.path, error)) inputFiles.emplace(FileIdentity(input.path).native(), input.path);
  }

  // output identity -> input that writes it
  std::map<std::string, std::string> claimed;
  std::vector<Plan> plans;
  plans.reserve(inputs.size());
  for (const Input& input : inputs) {
    Plan& plan = plans.emplace_back();
    if (!input.error.empty()) {
      plan.error = input.error;
      continue;
    }
    const std::string folder = options.outputDir.value_or(fs::path(input.path).parent_path().string());
    std::error_code error;
    if (!fs::is_directory(folder.empty() ? "." : folder, error)) {
      plan.error = "output folder '" + folder + "' does not exist";
      continue;
    }
    for (const OutputKind kind : KindsFor(options)) {
      const fs::path path = OutputPath(input.path, folder, kind, options.ext);
      const std::string identity = FileIdentity(path).native();
      if (const auto it = inputFiles.find(identity); it != inputFiles.end()) {
        plan.error = "output " + path.string() + " would overwrite the input " + it->second;
      } else if (const auto other = claimed.find(identity); other != claimed.end()) {
        plan.error = "output " + path.string() + " is also the output of " + other->second;
      } else if (!options.force && !options.resume && fs::exists(fs::symlink_status(path, error))) {
        plan.error = "output " + path.string() + " exists (use --force to overwrite)";
      }
      if (!plan.error.empty()) break;
      plan.outputs.push_back({kind, path});
    }
    if (!plan.error.empty()) {
      plan.outputs.clear();
      continue;
    }
    for (const PlannedOutput& output : plan.outputs) claimed.emplace(FileIdentity(output.path).native(), input.path);
    if (options.resume) {
      plan.done = FinishedOutputs(plan, options);
      plan.replace = !plan.Skipped();
    }
  }
  return plans;
}

}  // namespace cli
