// The built-in language settings as a tile that names no country reads them.
#pragma once

#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

namespace testsupport {

inline search::SettingsHandle NoCountrySettings() {
  return vobr::util::CompressMetaInfo::GetCountryCodeSettings("", search::GetBuiltinSettings());
}

}  // namespace testsupport
