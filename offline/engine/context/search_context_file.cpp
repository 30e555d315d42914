#include "offline/engine/context/search_context_file.hpp"

namespace search {

SearchContextFile::SearchContextFile(int fd, const std::string& name)
    : m_container(fd, name), m_meta(m_container) {}

}  // namespace search
