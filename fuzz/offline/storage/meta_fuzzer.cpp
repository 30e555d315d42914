// Any bytes as a ".c_meta" section, read whole and through its mapped form.
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

namespace {

// A container holding the input as its only section.
std::vector<uint8_t> Wrap(const uint8_t* data, size_t size) {
  // The first 8 bytes are held for the table offset, which is filled in at the end; the input
  // starts at offset 8.
  std::vector<uint8_t> file(8, 0);
  file.insert(file.end(), data, data + size);
  // The table starts right after the input, at 8 + size.
  const uint64_t table = file.size();
  file.push_back(1);
  // 7 is the length of ".c_meta".
  file.push_back(7);
  for (char c : std::string_view(".c_meta"))
    file.push_back(static_cast<uint8_t>(c));
  // 8 is the offset where the input begins.
  file.push_back(8);
  // The size is written in base 128, low 7 bits first, with the high bit set while more bytes
  // follow. For example, 300 is written as 0xAC, 0x02.
  for (uint64_t v = size;; v >>= 7) {
    file.push_back(static_cast<uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
    if (v < 0x80) break;
  }
  // The table offset is written little-endian. For example, a 10-byte input puts 18 in byte 0 and
  // zeros in the rest.
  for (int i = 0; i < 8; ++i)
    file[i] = static_cast<uint8_t>(table >> (8 * i));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = Wrap(data, size);
  fuzzing::MemoryFile file(bytes.data(), bytes.size());
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    // Reads the section from the whole container.
    fuzzing::ExpectOnlyFileErrors([&] { vobr::util::CompressMetaInfo meta(container); });
    // Reads the section again through its mapped reader, passing false.
    fuzzing::ExpectOnlyFileErrors(
        [&] { vobr::util::CompressMetaInfo meta(container.GetMemReader(".c_meta"), false); });
  });
  return 0;
}
