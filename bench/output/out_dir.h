#pragma once
// The folder a run writes its records into.
//
// Principles of operation:
// - Opening the folder takes its lock, a lock (flock) on the file
//   .pcbench.lock there, held while the folder is open, before anything in
//   it is touched: one run at a time writes into a folder, and another is
//   refused.
// - Opening the folder checks it before anything is written: it is created
//   if missing, must be writable, and every record name in it (see
//   record_names.h) must be free or a regular file; a FIFO, folder, link or
//   device there is refused. Temporary files a run ended before renaming
//   are removed.
// - Once the run's records are written, removeEarlierRecords() removes the
//   records an earlier run left that this run did not write, so the folder
//   holds this run's records only; a file the run read as an input stays. A
//   record this run could not write keeps the earlier one of its name as it
//   was.
// - A record is written as an unnamed file in the folder (or, where the
//   file system has none, under a temporary name), opened without blocking
//   and never through an existing file, and named by commit() once all of
//   it is written, under the temporary name renamed into place at once: a
//   run killed outright leaves no part of a record behind. A reader never sees a part
//   of a record, and a file or hard link already at that name is replaced,
//   not written through.
// - Every write is checked. A record that cannot be written completely is
//   not renamed into place; the first such failure is kept for the run's
//   end (failure()), and the other records are still written.
//
// Calls:
//   OutDir(path)           opens the folder; throws std::runtime_error (one
//                          line) when it cannot be used or another run has
//                          it
//   create(name)           a record being written: stream() takes its
//                          content, commit() puts it in place; destroyed
//                          without commit() it leaves nothing behind
//   write(name, content)   a whole record at once
//   removeEarlierRecords(inputs)
//                          after the run's records; `inputs` are the paths
//                          of the files the run read
//   failure()              empty, or one line naming every record that
//                          could not be written, and why the first could not
//   writeFileAtomically(path, content)
//                          a file outside the folder written the same way:
//                          under a temporary name beside it, renamed into
//                          place once whole; empty, or one line saying why
//                          it could not be written
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class OutDir;
struct RecordFolder;
// What the folder and its records share; outlives both.
std::string writeFileAtomically(const std::string& path, std::string_view content);

class RecordFile {
 public:
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Buffered; a stream written for a whole run can write through
  // stream().rdbuf()->sputn() to skip the stream's formatting.
  std::ostream& stream() { return stream_; }
  // Writes out what is buffered and renames the record into place; false
  // (and the reason kept by the folder) when it could not be written.
  bool commit();

 private:
  friend class OutDir;
  friend std::string writeFileAtomically(const std::string& path, std::string_view content);
  class Buffer;
  RecordFile(std::shared_ptr<RecordFolder> folder, std::string name, int fd);
  void discard();

  std::shared_ptr<RecordFolder> folder_;
  std::string name_;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
  bool open_ = true;
  bool unnamed_ = false;  // an O_TMPFILE file, named only at commit()
};

class OutDir {
 public:
  explicit OutDir(const std::string& path);
  OutDir(const OutDir&) = delete;
  OutDir& operator=(const OutDir&) = delete;

  // `name` is one of the record names.
  std::unique_ptr<RecordFile> create(const std::string& name);
  void write(const std::string& name, std::string_view content);
  void removeEarlierRecords(const std::vector<std::string>& inputs);
  std::string failure() const;

 private:
  static constexpr const char* kLockName = ".pcbench.lock";
  void lock();
  void refuseOddEntries();
  void removeTemporaries();

  std::shared_ptr<RecordFolder> folder_;
};

}  // namespace bench
