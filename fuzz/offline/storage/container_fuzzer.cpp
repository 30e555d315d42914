// Opens any bytes as an index container and reads every section every way.
#include <vector>

#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/io/files_container.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    // Each section listed in the container's table is read.
    for (const auto& info : container.Tags()) {
      // Each read has its own guard, so a bad section does not stop the checks on the others.
      fuzzing::ExpectOnlyFileErrors([&] {
        const auto reader = container.GetFileReader(info.m_tag);
        std::vector<uint8_t> bytes(reader.Size());
        reader.Read(0, bytes.data(), bytes.size());
      });
      // Both the mapped and the copied section holders are exercised through member pointers.
      for (const auto held : {&kvist::io::FilesContainerR::GetMemReader,
                              &kvist::io::FilesContainerR::GetCopyReader}) {
        fuzzing::ExpectOnlyFileErrors([&] {
          const auto section = (container.*held)(info.m_tag);
          // The volatile sink makes every byte's read take place rather than being optimised away.
          volatile uint8_t sink = 0;
          for (uint64_t i = 0; i < section.Size(); ++i)
            sink = sink + section.Data()[i];
        });
      }
    }
  });
  return 0;
}
