// A real file in a fresh temporary folder, open for reading while it lives.
#pragma once

#include <string>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

class TempFile {
 public:
  explicit TempFile(const Bytes& contents, const std::string& name = "index.bin");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace testsupport
