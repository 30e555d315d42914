/*
 * Writes bytes to a named file in a new temporary directory and holds a read-only descriptor to it
 * until destruction, which closes the descriptor and removes the file and directory.
 */
#include "tools/index_writer/temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

TempFile::TempFile(const Bytes& contents, const std::string& name) {
  std::string pattern = "/tmp/lumora-index-XXXXXX";
  // mkdtemp fills in the X characters in place, so pattern becomes the directory's name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  path_ = dir_ + "/" + name;
  const int out = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (out < 0) throw std::runtime_error("cannot create " + path_);
  const bool written =
      ::write(out, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  ::close(out);
  if (!written) throw std::runtime_error("cannot write " + path_);
  fd_ = ::open(path_.c_str(), O_RDONLY);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path_);
}

// The file is unlinked before rmdir, which fails on a non-empty directory.
TempFile::~TempFile() {
  ::close(fd_);
  ::unlink(path_.c_str());
  ::rmdir(dir_.c_str());
}

}  // namespace testsupport
