#pragma once
// The folder a run writes its records into. Files are created only inside
// it, by fixed names, never through a symbolic link.
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace bench {

class OutDir {
 public:
  // Creates the folder if missing; throws std::runtime_error with one line
  // when it cannot be used.
  explicit OutDir(const std::string& path);
  ~OutDir();
  OutDir(const OutDir&) = delete;
  OutDir& operator=(const OutDir&) = delete;

  // A new file of that name in the folder, opened for writing.
  std::unique_ptr<std::ostream> create(const std::string& name) const;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace bench
