/*
 * Decoder containers turn a value into a dictionary or array view with a type check, look up keys,
 * step through positions and build errors that carry the coding path. Values read for one call
 * borrow the container's place; decoders handed back to the caller get their own place.
 */
#include "lumora/platform/host/property_list_decoder.hpp"

namespace lumora::host {

KeyedDecoder Decoder::keyed() const {
  const auto* dictionary = value_->get<PropertyListDictionary>();
  if (!dictionary) throwTypeMismatch("Dictionary");
  // place() gives a copy, so the keyed decoder keeps its own place even when this decoder only
  // borrowed one.
  return KeyedDecoder(dictionary, place());
}

UnkeyedDecoder Decoder::unkeyed() const {
  const auto* array = value_->get<PropertyListArray>();
  if (!array) throwTypeMismatch("Array");
  return UnkeyedDecoder(array, place());
}

SingleValueDecoder Decoder::singleValue() const {
  return SingleValueDecoder(*this);
}

void Decoder::throwTypeMismatch(std::string_view expected) const {
  throw DecodingError{DecodingError::Kind::TypeMismatch, place().path(),
                      "Expected to decode " + std::string(expected) + " but found " +
                          std::string(describeKind(value_->kind())) + " instead."};
}

void Decoder::throwDataCorrupted(std::string message) const {
  throw DecodingError{DecodingError::Kind::DataCorrupted, place().path(), std::move(message)};
}

std::vector<std::string> KeyedDecoder::allKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : dictionary_->entries())
    keys.push_back(entry.first);
  return keys;
}

const PropertyListDictionary::Entry& KeyedDecoder::entryFor(std::string_view key) const {
  const auto* entry = dictionary_->findEntry(key);
  if (!entry) {
    // The error path ends with the missing key, one step below this dictionary.
    throw DecodingError{DecodingError::Kind::KeyNotFound,
                        place_.pathTo(CodingKey::key(std::string(key))),
                        "No value associated with key \"" + std::string(key) + "\"."};
  }
  return *entry;
}

Decoder KeyedDecoder::decoderFor(std::string_view key) const {
  const auto& entry = entryFor(key);
  // The caller may keep this decoder after this container is gone, so it gets its own place
  // instead of borrowing place_.
  return Decoder(&entry.second, DecodingPlace(place_, std::string_view(entry.first)));
}

KeyedDecoder KeyedDecoder::nestedKeyed(std::string_view key) const {
  return decoderOf(entryFor(key)).keyed();
}

UnkeyedDecoder KeyedDecoder::nestedUnkeyed(std::string_view key) const {
  return decoderOf(entryFor(key)).unkeyed();
}

const PropertyListValue& UnkeyedDecoder::next() const {
  if (isAtEnd()) {
    // The path names the position past the end, e.g. index 3 of a three-element array.
    throw DecodingError{DecodingError::Kind::ValueNotFound, place_.pathTo(CodingKey::index(index_)),
                        "Unkeyed container is at end."};
  }
  return (*array_)[index_];
}

Decoder UnkeyedDecoder::nextDecoder() const {
  // index_ does not move, so calling this twice gives the same element.
  return Decoder(&next(), DecodingPlace(place_, index_));
}

KeyedDecoder UnkeyedDecoder::nestedKeyed() {
  auto nested = Decoder(&next(), place_, index_).keyed();
  // index_ moves only once the nested container was made, so a type mismatch leaves the position
  // on that element.
  ++index_;
  return nested;
}

UnkeyedDecoder UnkeyedDecoder::nestedUnkeyed() {
  auto nested = Decoder(&next(), place_, index_).unkeyed();
  ++index_;
  return nested;
}

}  // namespace lumora::host
