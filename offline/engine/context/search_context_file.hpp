// A search context over one tile's index file: its section container and meta
// information, opened on the tile store's descriptor.
#pragma once

#include <string>

#include "offline/engine/context/search_context.hpp"
#include "offline/storage/io/files_container.hpp"
#include "offline/storage/meta/compress_meta_info.hpp"

namespace search {

class SearchContextFile : public SearchContext {
 public:
  // The descriptor stays owned by the caller.
  SearchContextFile(int fd, const std::string& name);

  const kvist::io::FilesContainerR& GetContainer() const { return m_container; }
  const vobr::util::CompressMetaInfo& GetMeta() const { return m_meta; }

 protected:
  kvist::io::FilesContainerR m_container;
  vobr::util::CompressMetaInfo m_meta;
};

}  // namespace search
