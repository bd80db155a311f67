#include "output/out_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <stdexcept>

namespace bench {

namespace {

class FdStream : public std::ostream {
 public:
  explicit FdStream(int fd) : std::ostream(nullptr), buffer_(fd, std::ios::out, 1 << 16) { rdbuf(&buffer_); }

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace

OutDir::OutDir(const std::string& path) : path_(path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create the output folder " + path + ": " + std::strerror(errno));
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0)
    throw std::runtime_error("cannot use the output folder " + path + ": " + std::strerror(errno));
  if (faccessat(fd_, ".", W_OK, AT_EACCESS) != 0)
    throw std::runtime_error("cannot write into the output folder " + path + ": " + std::strerror(errno));
}

OutDir::~OutDir() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<std::ostream> OutDir::create(const std::string& name) const {
  int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    throw std::runtime_error("cannot write " + path_ + "/" + name + ": " + std::strerror(errno));
  return std::make_unique<FdStream>(fd);
}

}  // namespace bench
