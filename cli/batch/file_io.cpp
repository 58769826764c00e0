#include "cli/batch/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::generic_category().message(error); }

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // close() reports write errors that the writes did not.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

std::span<const std::uint8_t> ReadInputFile(const fs::path& path, std::vector<std::uint8_t>& buffer) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) throw FileError(Reason(errno));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) throw FileError(Reason(errno));
  if (S_ISDIR(info.st_mode)) throw FileError("is a folder");
  if (!S_ISREG(info.st_mode)) throw FileError("not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > std::numeric_limits<std::size_t>::max() / 2) {
    throw FileError("file too large");
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (buffer.size() < size) buffer.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd.Get(), buffer.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(Reason(errno));
    if (got == 0) break;  // shrank while we read: take what is there
    done += static_cast<std::size_t>(got);
  }
  return {buffer.data(), done};
}

std::vector<std::uint8_t> ReadInputFile(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  const std::size_t size = ReadInputFile(path, bytes).size();
  bytes.resize(size);
  return bytes;
}

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  // Hidden and named after the output, so that a leftover after a power cut
  // is recognisable; mkstemp makes it unique among parallel jobs.
  std::string name(1, '.');
  name += target_.filename().string();
  name += ".tmp-XXXXXX";
  std::string pattern = (target_.parent_path() / name).string();
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) throw FileError("cannot create a temporary file beside it: " + Reason(errno));
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  temporary_ = pattern;
  // mkstemp makes the file private; outputs are ordinary files.
  ::fchmod(fd_, 0644);
}

PendingFile::PendingFile(fs::path target, std::span<const std::uint8_t> bytes) : PendingFile(std::move(target)) {
  Append(bytes);
  Finish();
}

void PendingFile::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw FileError("cannot write: already closed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw FileError("cannot write: " + Reason(errno));
    done += static_cast<std::size_t>(put);
  }
}

void PendingFile::Finish() {
  if (fd_ < 0) return;
  Descriptor fd(std::exchange(fd_, -1));
  if (::fsync(fd.Get()) != 0 && errno != EINVAL) throw FileError("cannot write: " + Reason(errno));
  if (fd.Close() != 0) throw FileError("cannot write: " + Reason(errno));
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void PendingFile::Commit(bool overwrite) {
  if (temporary_.empty()) throw FileError("nothing to commit");
  Finish();
  if (overwrite) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw FileError(Reason(errno));
    temporary_.clear();
    return;
  }
  // A hard link fails when the name is taken, in one step: no check-then-write
  // window in which another program's file could be replaced.
  if (::link(temporary_.c_str(), target_.c_str()) == 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return;
  }
  const int error = errno;
  if (error == EEXIST) throw FileError("exists (use --force to overwrite)");
  if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EXDEV) {
    throw FileError(Reason(error));
  }
  // A file system without hard links: check, then rename.
  struct stat info {};
  if (::lstat(target_.c_str(), &info) == 0) throw FileError("exists (use --force to overwrite)");
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw FileError(Reason(errno));
  temporary_.clear();
}

}  // namespace cli
