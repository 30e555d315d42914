#include "lumora/platform/host/property_list_decoder.hpp"

namespace lumora::host {
namespace {

CodingPath extended(const CodingPath& path, CodingKey key) {
  CodingPath longer = path;
  longer.push_back(std::move(key));
  return longer;
}

}  // namespace

KeyedDecoder Decoder::keyed() const {
  const auto* dictionary = value_->get<PropertyListDictionary>();
  if (!dictionary) throwTypeMismatch("Dictionary");
  return KeyedDecoder(*dictionary, path_);
}

UnkeyedDecoder Decoder::unkeyed() const {
  const auto* array = value_->get<PropertyListArray>();
  if (!array) throwTypeMismatch("Array");
  return UnkeyedDecoder(*array, path_);
}

SingleValueDecoder Decoder::singleValue() const {
  return SingleValueDecoder(*this);
}

void Decoder::throwTypeMismatch(std::string_view expected) const {
  throw DecodingError{DecodingError::Kind::TypeMismatch, path_,
                      "Expected to decode " + std::string(expected) + " but found " +
                          std::string(describeKind(value_->kind())) + " instead."};
}

void Decoder::throwDataCorrupted(std::string message) const {
  throw DecodingError{DecodingError::Kind::DataCorrupted, path_, std::move(message)};
}

std::vector<std::string> KeyedDecoder::allKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : dictionary_->entries())
    keys.push_back(entry.first);
  return keys;
}

Decoder KeyedDecoder::decoderFor(std::string_view key) const {
  const auto* value = dictionary_->find(key);
  auto path = extended(path_, CodingKey::key(std::string(key)));
  if (!value) {
    throw DecodingError{DecodingError::Kind::KeyNotFound, std::move(path),
                        "No value associated with key \"" + std::string(key) + "\"."};
  }
  return Decoder(*value, std::move(path));
}

KeyedDecoder KeyedDecoder::nestedKeyed(std::string_view key) const {
  return decoderFor(key).keyed();
}

UnkeyedDecoder KeyedDecoder::nestedUnkeyed(std::string_view key) const {
  return decoderFor(key).unkeyed();
}

Decoder UnkeyedDecoder::nextDecoder() const {
  auto path = extended(path_, CodingKey::index(index_));
  if (isAtEnd()) {
    throw DecodingError{DecodingError::Kind::ValueNotFound, std::move(path),
                        "Unkeyed container is at end."};
  }
  return Decoder((*array_)[index_], std::move(path));
}

KeyedDecoder UnkeyedDecoder::nestedKeyed() {
  auto nested = nextDecoder().keyed();
  ++index_;
  return nested;
}

UnkeyedDecoder UnkeyedDecoder::nestedUnkeyed() {
  auto nested = nextDecoder().unkeyed();
  ++index_;
  return nested;
}

}  // namespace lumora::host
