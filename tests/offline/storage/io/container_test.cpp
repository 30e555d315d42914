#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "lumora/offline/storage/io/files_container.hpp"
#include "tests/support/common_log_capture.hpp"
#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using kvist::io::FilesContainerR;
using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::TempFile;

std::string ReadAll(const kvist::io::SubReader<kvist::io::FileReader>& r) {
  std::string s(r.Size(), '\0');
  r.Read(0, s.data(), s.size());
  return s;
}

Bytes Text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

TEST(FilesContainer, ReadsHandWrittenTwoTagFile) {
  // table at 16: 2 entries "a" -> [8, 3), "bc" -> [11, 2)
  const Bytes file = {16, 0, 0, 0, 0, 0,   0, 0, 'x', 'y', 'z', 'p', 'q',
                      0,  0, 0, 2, 1, 'a', 8, 3, 2,   'b', 'c', 11,  2};
  TempFile f(file, "two.idx");
  FilesContainerR c(f.Fd(), "two.idx");
  EXPECT_EQ(ReadAll(c.GetFileReader("a")), "xyz");
  EXPECT_EQ(ReadAll(c.GetFileReader("bc")), "pq");
  EXPECT_EQ(c.GetInfo("b"), nullptr);
}

TEST(FilesContainer, CallerMayCloseItsDescriptor) {
  TempFile f(ContainerWriter().Add("s", Text("body")).Build());
  const int own = ::dup(f.Fd());
  FilesContainerR c(own, "n");
  ::close(own);
  EXPECT_EQ(ReadAll(c.GetFileReader("s")), "body");
}

TEST(FilesContainer, LookupIsExact) {
  ContainerWriter w;
  w.Add(".c_x_geometry", Text("geo")).Add(".c_x_geometry_offset", Text("off"));
  TempFile f(w.Build());
  FilesContainerR c(f.Fd(), "n");
  EXPECT_EQ(ReadAll(c.GetFileReader(".c_x_geometry")), "geo");
  EXPECT_EQ(ReadAll(c.GetFileReader(".c_x_geometry_offset")), "off");
  EXPECT_EQ(c.GetInfo(".c_x_geo"), nullptr);
  EXPECT_EQ(c.GetInfo(".c_x_geometry_"), nullptr);
}

TEST(FilesContainer, MissingTagNamesTagAndFileAndLogs) {
  TempFile f(ContainerWriter().Build());
  FilesContainerR c(f.Fd(), "tile.idx");
  testsupport::CommonLogCapture log;
  try {
    c.GetFileReader(".c_meta");
    FAIL();
  } catch (const FilesContainerR::TagNotFoundException& e) {
    EXPECT_STREQ(e.what(), "Tag not found: .c_meta for file: tile.idx");
  }
  // No system call failed, so no system error is blamed.
  EXPECT_EQ(log.take(),
            std::vector<std::string>{"2 offline-index: Tag not found: .c_meta for file: tile.idx"});
  EXPECT_THROW(c.GetMemReader("x"), FilesContainerR::TagNotFoundException);
}

TEST(FilesContainer, ZeroByteReadSucceeds) {
  TempFile f(ContainerWriter().Add("s", Text("ab")).Build());
  FilesContainerR c(f.Fd(), "n");
  char buf = 0;
  EXPECT_NO_THROW(c.GetFileReader("s").Read(2, &buf, 0));
}

// The warning names the read that did not fit, not the last system error.
TEST(FilesContainer, ReadsOutsideTheSectionFailWithTheirRange) {
  TempFile f(ContainerWriter().Add("s", Text("ab")).Add("t", Text("cd")).Build());
  FilesContainerR c(f.Fd(), "5-14-13");
  char buf[4];
  testsupport::CommonLogCapture log;
  errno = 0;
  EXPECT_THROW(c.GetFileReader("s").Read(1, buf, 2), kvist::IOException);
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "2 offline-index: FileReader::Read() error for file: 5-14-13; 2 "
                            "bytes at 1 lie past the end of 2"});
}

// Damaged files must fail with the file layer's exceptions, never read wild.
TEST(FilesContainer, DamagedTablesFailCleanly) {
  const std::vector<Bytes> damaged = {
      {},                                                      // too short for the table offset
      {100, 0, 0, 0, 0, 0, 0, 0},                              // table beyond the end
      {8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},  // absurd count
      {8, 0, 0, 0, 0, 0, 0, 0, 1, 0x7F, 'a'},                  // tag longer than the file
  };
  for (const Bytes& bytes : damaged) {
    TempFile f(bytes);
    EXPECT_THROW(FilesContainerR(f.Fd(), "n"), kvist::IOException);
  }
  // An entry whose range leaves the file is refused when used.
  TempFile f({8, 0, 0, 0, 0, 0, 0, 0, 1, 1, 's', 0, 100});
  FilesContainerR c(f.Fd(), "n");
  EXPECT_THROW(c.GetFileReader("s"), kvist::IOException);
  EXPECT_THROW(c.GetMemReader("s"), kvist::io::MappedFile::MapException);
}

TEST(FilesContainer, BadDescriptorCannotOpen) {
  try {
    FilesContainerR c(-1, "gone");
    FAIL();
  } catch (const kvist::IOException& e) {
    EXPECT_STREQ(e.what(), "Can't open for file: gone");
  }
}

TEST(MappedFile, MapsAlignedSectionsAndRefusesOthers) {
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  Bytes bytes(page * 2 + 64);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  TempFile f(bytes);
  kvist::io::MappedFile mapped(f.Fd(), "m");
  auto h = mapped.Map(page + 8, 16);
  ASSERT_FALSE(h.IsNull());
  EXPECT_EQ(h.Data()[0], bytes[page + 8]);
  EXPECT_EQ(h.Size(), 16u);
  EXPECT_THROW(mapped.Map(page + 4, 16), std::runtime_error);
  kvist::io::MappedFile::Handle moved(std::move(h));
  EXPECT_TRUE(h.IsNull());
  EXPECT_EQ(moved.Data()[15], bytes[page + 23]);
}

TEST(MappedFile, RangeBeyondTheFileIsRefusedWithItsRange) {
  TempFile f(Bytes(25));
  kvist::io::MappedFile mapped(f.Fd(), "short");
  try {
    mapped.Map(10, 20);
    FAIL();
  } catch (const kvist::io::MappedFile::MapException& e) {
    EXPECT_STREQ(e.what(), "Can't map range [offset, size]: 10, 20 for file: short");
  }
}

// What a damaged tag table names is refused before it is allocated: the
// sections of one file held in memory stay within the bound, all together.
TEST(MappedFile, SectionsBeyondTheHeldBoundAreRefused) {
  constexpr uint64_t kBound = kvist::io::MappedFile::kMaxHeldBytes;
  TempFile f(Bytes(64));
  std::filesystem::resize_file(f.Path(), kBound + 64);  // sparse
  kvist::io::MappedFile mapped(f.Fd(), "big");
  EXPECT_THROW(mapped.Map(0, kBound + 8), kvist::io::MappedFile::MapException);
  EXPECT_EQ(mapped.Map(0, 8).Size(), 8u);
  EXPECT_THROW(mapped.Map(8, kBound), kvist::io::MappedFile::MapException);
  EXPECT_EQ(mapped.Map(8, 8).Size(), 8u);
}

TEST(MappedFile, MemReaderOutlivesContainer) {
  TempFile f(ContainerWriter().Add("m", Text("mapped!")).Build());
  kvist::io::MappedFileReader r;
  {
    FilesContainerR c(f.Fd(), "n");
    r = c.GetMemReader("m");
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Data()), r.Size()), "mapped!");
}

}  // namespace
