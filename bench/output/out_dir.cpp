/*
 * Puts a record into the output folder under its final name only once the whole of it has been
 * written. OutDir locks, checks and tidies the folder, and create() hands out a RecordFile whose
 * stream runs through a buffer to a descriptor; commit() drains it, names the file and renames it,
 * while discard() drops it. They share one RecordFolder, where failed records gather instead of
 * being thrown, so that failure() can report them at the end.
 */
#include "output/out_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

#include "output/record_names.h"

namespace bench {

struct RecordFolder {
  std::string path;
  int fd = -1;
  int lockFd = -1;  // holds the folder's lock while the run lasts
  std::string firstFailure;
  std::vector<std::string> failedNames;  // after the first, in order
  int failures = 0;
  std::set<std::string> ofThisRun;  // written, or tried and failed

  ~RecordFolder() {
    // The lock goes when this descriptor closes. RecordFiles share ownership of the folder, so it
    // lasts until the OutDir and the last of them are gone.
    if (lockFd >= 0) close(lockFd);
    if (fd >= 0) close(fd);
  }
  // The first failure keeps its reason, later ones just their name. The name joins ofThisRun as
  // well, so removeEarlierRecords() spares an earlier record of that name.
  void failed(const std::string& name, int error, const char* what = "cannot write") {
    ofThisRun.insert(name);
    if (failures++ == 0) {
      firstFailure = std::string(what) + " " + path + "/" + name + ": " + std::strerror(error);
    } else {
      failedNames.push_back(name);
    }
  }
};

// Writes what the stream gives it to the file, checking every write; after
// the first failure it keeps the reason and takes nothing more.
class RecordFile::Buffer : public std::streambuf {
 public:
  // Without a descriptor the buffer has no room at all, so the first character written goes to
  // overflow() or xsputn(), which refuse it, and no write is tried.
  explicit Buffer(int fd) : fd_(fd), space_(fd >= 0 ? kSize : 0) { setp(space_.data(), space_.data() + space_.size()); }

  int fd() const { return fd_; }
  int error() const { return error_; }

  // Writes out what is buffered; false once anything could not be written.
  bool drain() {
    bool ok = writeAll(pbase(), pptr() - pbase());
    setp(space_.data(), space_.data() + space_.size());
    return ok;
  }

 protected:
  // Called when the buffer is full. An eof argument asks for a flush alone, and not_eof() turns it
  // into another value, since returning eof would mean failure.
  int_type overflow(int_type c) override {
    if (space_.empty() || !drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= 0) return 0;
    if (n <= epptr() - pptr()) {
      std::memcpy(pptr(), s, n);
      pbump(static_cast<int>(n));
      return n;
    }
    // What does not fit waits until the buffer is drained, which keeps the bytes in order. With 10
    // bytes free, 100 bytes are then copied into the emptied buffer, while 70000, more than its
    // 65536, go straight to the file.
    if (space_.empty() || !drain()) return 0;
    if (n < static_cast<std::streamsize>(space_.size())) return xsputn(s, n);
    return writeAll(s, n) ? n : 0;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  static constexpr size_t kSize = 1 << 16;

  // write() may take only a part: if it takes 60 of 100 bytes, the loop goes on with the other 40.
  // An interrupted call is repeated. A result of 0 counts as a full disk, as the loop could
  // otherwise go round forever.
  bool writeAll(const char* data, size_t size) {
    while (error_ == 0 && size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : ENOSPC;
        break;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return error_ == 0;
  }

  int fd_;
  std::vector<char> space_;
  int error_ = 0;
};

RecordFile::RecordFile(std::shared_ptr<RecordFolder> folder, std::string name, int fd)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      buffer_(std::make_unique<Buffer>(fd)),
      stream_(buffer_.get()) {}

RecordFile::~RecordFile() {
  if (open_) discard();
}

void RecordFile::discard() {
  open_ = false;
  if (buffer_->fd() < 0) return;
  close(buffer_->fd());
  // An unnamed file has no entry to remove: closing its descriptor was enough to free it.
  if (!unnamed_) unlinkat(folder_->fd, temporaryName(name_).c_str(), 0);
}

namespace {

// An unnamed file gets the temporary name only now, to be renamed over the
// record's at once: through its descriptor where the process may do that,
// else through /proc.
bool giveName(int fd, int folder, const std::string& name) {
  if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool RecordFile::commit() {
  int fd = buffer_->fd();
  if (!open_ || fd < 0) return false;  // a file that could not be created is already counted
  int error = buffer_->drain() ? 0 : buffer_->error();
  // The stream can be bad although no write failed, and the record may then be incomplete. There
  // is no errno to show for it, so EIO stands in.
  if (error == 0 && stream_.bad()) error = EIO;
  if (error != 0) {
    folder_->failed(name_, error);
    discard();
    return false;
  }
  open_ = false;
  std::string temporary = temporaryName(name_);
  // The order counts: an unnamed file vanishes with its descriptor, so it needs a name before
  // close(), and close() can still report a write error, which must stop the rename. The first
  // step to fail skips the rest and leaves its errno for failed().
  if ((unnamed_ && !giveName(fd, folder_->fd, temporary)) || close(fd) != 0 ||
      renameat(folder_->fd, temporary.c_str(), folder_->fd, name_.c_str()) != 0) {
    folder_->failed(name_, errno);
    unlinkat(folder_->fd, temporary.c_str(), 0);
    return false;
  }
  folder_->ofThisRun.insert(name_);
  return true;
}

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// The names in the folder, "." and ".." left out.
std::vector<std::string> entries(int dirFd) {
  std::vector<std::string> names;
  // closedir() closes the descriptor it works on, so the folder's own one is duplicated. The
  // duplicate shares its read position, hence the rewind below: without it a second listing would
  // begin where the last one ended.
  int fd = dup(dirFd);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return names;
  }
  rewinddir(dir);
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(dir);
  return names;
}

}  // namespace

OutDir::OutDir(const std::string& path) : folder_(std::make_shared<RecordFolder>()) {
  folder_->path = path;
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create the output folder " + path + ": " + std::strerror(errno));
  folder_->fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_->fd < 0) throw std::runtime_error("cannot use the output folder " + path + ": " + std::strerror(errno));
  if (faccessat(folder_->fd, ".", W_OK, AT_EACCESS) != 0)
    throw std::runtime_error("cannot write into the output folder " + path + ": " + std::strerror(errno));
  // The lock comes first: until it is held, the temporaries may belong to a run still writing
  // them. Refusing comes before removing, so a folder turned down for an odd entry keeps its
  // temporaries.
  lock();
  refuseOddEntries();
  removeTemporaries();
}

// The lock file stays: removing it would let a run that opened it before and
// one that makes a new one both hold a lock.
void OutDir::lock() {
  const std::string file = folder_->path + "/" + kLockName;
  folder_->lockFd = openat(folder_->fd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (folder_->lockFd < 0 || fstat(folder_->lockFd, &st) != 0)
    throw std::runtime_error("cannot lock the output folder with " + file + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error(file + " is " + kindOf(st.st_mode) +
                             ", not the bench's lock: remove it or choose another --out folder");
  if (flock(folder_->lockFd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK)
    throw std::runtime_error("another pcbench run writes into " + folder_->path +
                             ": wait for it to end or choose another --out folder");
  throw std::runtime_error("cannot lock the output folder with " + file + ": " + std::strerror(errno));
}

void OutDir::refuseOddEntries() {
  for (const std::string& name : entries(folder_->fd)) {
    struct stat st;
    if (!isRecordName(name) || fstatat(folder_->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode))
      continue;
    throw std::runtime_error(folder_->path + "/" + name + " is " + kindOf(st.st_mode) +
                             ", not a record file: remove it or choose another --out folder");
  }
}

// Regular files only: whatever else is there is not the bench's.
void OutDir::removeTemporaries() {
  for (const std::string& name : entries(folder_->fd)) {
    struct stat st;
    if (!isRecordName(name) && isRecordOrTemporaryName(name) &&
        fstatat(folder_->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(folder_->fd, name.c_str(), 0);
  }
}

void OutDir::removeEarlierRecords(const std::vector<std::string>& inputs) {
  // Device and inode identify a file whatever path leads to it, so an input reached through a link
  // or another spelling is still recognised. An input that stat() cannot find is left out.
  std::set<std::pair<dev_t, ino_t>> read;
  for (const std::string& path : inputs) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) read.insert({st.st_dev, st.st_ino});
  }
  for (const std::string& name : entries(folder_->fd)) {
    struct stat st;
    if (!isRecordName(name) || folder_->ofThisRun.count(name) ||
        fstatat(folder_->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        read.count({st.st_dev, st.st_ino}))
      continue;
    if (unlinkat(folder_->fd, name.c_str(), 0) != 0 && errno != ENOENT)
      folder_->failed(name, errno, "cannot remove the earlier record");
  }
}

// Unnamed while it is written (O_TMPFILE), so that a run killed outright
// leaves nothing of it; a named temporary file where the file system has
// no unnamed ones.
std::unique_ptr<RecordFile> OutDir::create(const std::string& name) {
  int fd = openat(folder_->fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  if (!unnamed)
    fd = openat(folder_->fd, temporaryName(name).c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  // The caller gets a RecordFile even so: it takes no content, and its commit() returns false
  // without counting the failure twice.
  if (fd < 0) folder_->failed(name, errno);
  auto record = std::unique_ptr<RecordFile>(new RecordFile(folder_, name, fd));
  record->unnamed_ = unnamed;
  return record;
}

void OutDir::write(const std::string& name, std::string_view content) {
  std::unique_ptr<RecordFile> record = create(name);
  record->stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  record->commit();
}

std::string writeFileAtomically(const std::string& path, std::string_view content) {
  auto folder = std::make_shared<RecordFolder>();
  size_t slash = path.rfind('/');
  // "a/b.txt" gives the folder "a" and the name "b.txt"; "b.txt" gives the folder "."; "/b.txt"
  // gives an empty folder path, opened as "/" below, so that a message from failed() has "/b.txt"
  // and not "//b.txt".
  folder->path = slash == std::string::npos ? "." : slash == 0 ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  folder->fd = open(folder->path.empty() ? "/" : folder->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder->fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  // One a run ended before renaming is left over, never someone's file.
  struct stat st;
  if (fstatat(folder->fd, temporaryName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    unlinkat(folder->fd, temporaryName(name).c_str(), 0);
  int fd = openat(folder->fd, temporaryName(name).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  RecordFile file(folder, name, fd);
  file.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  file.commit();
  return folder->firstFailure;
}

std::string OutDir::failure() const {
  // With three failures the line reads like "cannot write out/ports.log: No space left on device
  // (nor eeprom.txt, eeprom.log)".
  if (folder_->failedNames.empty()) return folder_->firstFailure;
  std::string others;
  for (const std::string& name : folder_->failedNames) others += (others.empty() ? "" : ", ") + name;
  return folder_->firstFailure + " (nor " + others + ")";
}

}  // namespace bench
