/*
 * Turns coding errors into readable text: the kind's name, then, when the coding path is not
 * empty, " at " and the path's keys joined with dots, then ": " and the message. For example, a
 * type mismatch under keys items and 0 reads "typeMismatch at items.0: " followed by the message.
 */
#include "lumora/platform/host/coding_error.hpp"

namespace lumora::host {
namespace {

std::string_view kindName(DecodingError::Kind kind) {
  switch (kind) {
    case DecodingError::Kind::TypeMismatch:
      return "typeMismatch";
    case DecodingError::Kind::ValueNotFound:
      return "valueNotFound";
    case DecodingError::Kind::KeyNotFound:
      return "keyNotFound";
    case DecodingError::Kind::DataCorrupted:
      return "dataCorrupted";
  }
  // Reached only for a kind value outside the listed enumerators.
  return "decodingError";
}

std::string located(std::string_view what, const CodingPath& path, const std::string& message) {
  std::string text(what);
  if (!path.empty()) text += " at " + describePath(path);
  return text + ": " + message;
}

}  // namespace

std::string describePath(const CodingPath& path) {
  std::string text;
  for (const auto& key : path) {
    if (!text.empty()) text += '.';
    text += key.stringValue;
  }
  return text;
}

std::string DecodingError::description() const {
  return located(kindName(kind), codingPath, debugDescription);
}

std::string EncodingError::description() const {
  return located("invalidValue", codingPath, debugDescription);
}

}  // namespace lumora::host
