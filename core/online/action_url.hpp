// How a retrieve action's path and query, chosen by the server, are written
// into the request URL: each path segment, query name and value is encoded
// like an option value, so none can add a parameter or leave the API's path,
// while a valid "%XX" escape the server wrote is sent as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::search {

// The encoded path, or nothing when a segment is "." or ".." (escaped or
// not): such a path would step out of the API's path.
std::optional<std::string> encodeActionPath(const std::string& path);

// "&name=value" for each pair of `query`; a pair whose name, as the service
// reads it, is one of the engine's own parameters is dropped.
std::string encodeActionQuery(const std::string& query);

// `text` as the service reads it: each valid "%XX" escape decoded, every
// other byte as it is.
std::string decodeEscapes(std::string_view text);

}  // namespace lumora::search
