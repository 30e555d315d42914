#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "lumora/offline/storage/io/files_container.hpp"
#include "tests/support/common_log_capture.hpp"
#include "tests/support/failing_reads.hpp"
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

// A section read through the file may start anywhere; held in memory, its
// bytes start on a word all the same. A mapped section keeps the rule.
TEST(FilesContainer, CopiedSectionsStartAnywhereMappedOnesOnWords) {
  ContainerWriter w;
  w.Add("m", Text("mapped")).Add("s", Text("section")).StartOffWord("s");
  TempFile f(w.Build());
  FilesContainerR c(f.Fd(), "n");
  ASSERT_EQ(c.GetInfo("s")->m_offset % 8, 4u);
  for (const auto& [tag, text] : {std::pair{"s", "section"}, std::pair{"m", "mapped"}}) {
    const auto copy = c.GetCopyReader(tag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Data()), copy.Size()), text);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.Data()) % 8, 0u);
  }
  EXPECT_THROW(c.GetMemReader("s"), std::runtime_error);
  EXPECT_EQ(c.GetMemReader("m").Size(), 6u);
}

// A file changed since the container opened it no longer holds what was
// read; unlinking it (a region replaced in the store) changes nothing read.
TEST(FilesContainer, ChangesSinceOpeningAreSeen) {
  const Bytes original = ContainerWriter().Add("s", Text("elm road")).Build();
  const Bytes other = ContainerWriter().Add("s", Text("ash lane")).Build();
  const struct {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool changed;
  } cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"unlinked", [](const std::string& path) { std::filesystem::remove(path); }, false},
      {"rewritten at its size",
       [&](const std::string& path) {
         std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
             .write(reinterpret_cast<const char*>(other.data()),
                    static_cast<std::streamsize>(other.size()));
       },
       true},
      {"grown",
       [&](const std::string& path) { std::filesystem::resize_file(path, original.size() + 1); },
       true},
      {"cut",
       [&](const std::string& path) { std::filesystem::resize_file(path, original.size() - 1); },
       true},
  };
  for (const auto& c : cases) {
    TempFile f(original);
    // Written an hour ago, so a change shows however coarse the clock.
    std::filesystem::last_write_time(
        f.Path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    FilesContainerR container(f.Fd(), "n");
    c.change(f.Path());
    if (c.changed) {
      EXPECT_THROW(container.CheckUnchanged(), kvist::IOException) << c.what;
    } else {
      EXPECT_NO_THROW(container.CheckUnchanged()) << c.what;
    }
  }
}

// A failed system read is told apart from bytes that are not there: the file
// may be whole, and the same read succeeds once the system reads again.
TEST(FileReader, FailedSystemReadsAreToldApartFromMissingBytes) {
  TempFile f(Text("0123456789"));
  kvist::io::FileReader reader(f.Fd(), "n");
  char bytes[4] = {};
  {
    const testsupport::FailingReads failure(f.Path());
    EXPECT_THROW(reader.Read(2, bytes, 4), kvist::SystemIOException);
  }
  EXPECT_EQ(reader.Read(2, bytes, 4), 4u);
  EXPECT_EQ(std::string(bytes, 4), "2345");
  std::filesystem::resize_file(f.Path(), 4);
  try {
    reader.Read(2, bytes, 4);
    FAIL();
  } catch (const kvist::SystemIOException&) {
    FAIL() << "a file cut short is not a failed system read";
  } catch (const kvist::IOException& e) {
    EXPECT_STREQ(e.what(), "FileReader::Read() error for file: n");
  }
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
