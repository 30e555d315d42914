// Host and port of request URLs as curl reads them, remembered per scheme and
// authority: reading a whole URL with curl's parser costs more than the rest
// of lining a request up, and requests go to few origins.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumora::common {

class CurlOrigins {
 public:
  // "host:port" of `url`; a URL curl cannot read stands for its scheme and
  // authority, or for itself, and fails as soon as curl gets it.
  const std::string& of(const std::string& url);

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> known_;
  std::string uncached_;
};

}  // namespace lumora::common
