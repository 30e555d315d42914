/*
 * Picks the language settings by the country code taken from the tile name, then opens the
 * container and reads the meta information.
 */
#include "lumora/offline/engine/context/search_context_file.hpp"

#include "lumora/offline/engine/language/settings.hpp"

namespace search {

// m_meta is read from m_container, so the container must be declared first.
SearchContextFile::SearchContextFile(int fd, const std::string& name)
    : SearchContext(vobr::util::CompressMetaInfo::GetCountryCodeSettings(
          vobr::util::CompressMetaInfo::ExtractCountryCode(name), GetBuiltinSettings())),
      m_container(fd, name),
      m_meta(m_container) {}

uint32_t SearchContextFile::GetPoiStreet(uint32_t id) const {
  return id;
}

std::vector<kvist::Point> SearchContextFile::GetStreetGeometry(uint32_t) const {
  return {};
}

uint32_t SearchContextFile::GetPlaceRegion(uint32_t id) const {
  return id;
}

}  // namespace search
