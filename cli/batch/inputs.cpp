/*
 * Expands command-line arguments into inputs. An argument with *, ? or [ that names no existing
 * path is expanded with glob(3). Each match or plain argument is added as a file, or as a folder
 * whose regular files with image extensions are added in sorted order. An argument that cannot be
 * expanded becomes an input carrying its error instead of being dropped.
 */
#include "cli/batch/inputs.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void AddFolder(const std::string& folder, std::vector<Input>& out) {
  std::vector<std::string> files;
  std::error_code error;
  // Stops at the first listing error, which then stands for the whole folder as one failing input,
  // even if some files were already found.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    // An entry whose type cannot be read is treated as not regular and skipped.
    if (it->is_regular_file(typeError) && HasImageExtension(it->path().filename().string())) {
      files.push_back(it->path().string());
    }
  }
  if (error) {
    out.push_back({folder, "cannot list the folder: " + error.message()});
    return;
  }
  if (files.empty()) {
    out.push_back({folder, "the folder holds no JPEG or PNG file"});
    return;
  }
  // Sorted by full path, so the order does not depend on the order of the folder's entries.
  std::sort(files.begin(), files.end());
  for (std::string& file : files) out.push_back({std::move(file), {}});
}

bool IsPattern(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

// glob(3) owns its result until globfree.
class GlobResult {
 public:
  // With no flags, a pattern matching nothing leaves a nonzero status, so Paths returns an empty
  // list.
  explicit GlobResult(const std::string& pattern) { status_ = glob(pattern.c_str(), 0, nullptr, &result_); }
  GlobResult(const GlobResult&) = delete;
  GlobResult& operator=(const GlobResult&) = delete;
  ~GlobResult() { globfree(&result_); }
  std::vector<std::string> Paths() const {
    if (status_ != 0) return {};
    return {result_.gl_pathv, result_.gl_pathv + result_.gl_pathc};
  }

 private:
  glob_t result_{};
  int status_ = GLOB_NOMATCH;
};

void Add(const std::string& path, std::vector<Input>& out) {
  std::error_code error;
  // A path that cannot be examined is added as a plain file.
  if (fs::is_directory(path, error)) {
    AddFolder(path, out);
  } else {
    out.push_back({path, {}});
  }
}

}  // namespace

bool HasImageExtension(const std::string& name) {
  // The extension is lowercased, so "IMG.JPG" matches ".jpg"; a name without an extension never
  // matches.
  const std::string ext = Lower(fs::path(name).extension().string());
  static const std::set<std::string> kPictures = {".jpg", ".jpeg", ".png",  ".heic", ".heif",
                                                  ".hif", ".avif", ".webp", ".tif",  ".tiff"};
  return kPictures.contains(ext);
}

std::vector<Input> ExpandInputs(const std::vector<std::string>& given) {
  std::vector<Input> inputs;
  for (const std::string& arg : given) {
    std::error_code error;
    // A pattern the shell left alone (quoted, or a shell that does not expand).
    if (IsPattern(arg) && !fs::exists(fs::symlink_status(arg, error))) {
      const std::vector<std::string> matches = GlobResult(arg).Paths();
      if (matches.empty()) inputs.push_back({arg, "no file matches the pattern"});
      for (const std::string& match : matches) Add(match, inputs);
    } else {
      Add(arg, inputs);
    }
  }
  return inputs;
}

}  // namespace cli
