// Every text that a parsed result holds, so that checks can ask of each one
// what the parsers promise of all (for example that it is UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "lumora/core/results/final_result.hpp"

namespace lumora::search {

// Unset optional fields and absent photo lists are skipped. A set field holding an empty string is
// still visited. Each data entry gives two visits: key, then value.
template <typename Visit>
void forEachText(const ResultMetadata& metadata, Visit visit) {
  for (const auto* text :
       {&metadata.phone, &metadata.website, &metadata.description, &metadata.cpsJson}) {
    // `text` points at an optional string, so `*text` tests whether it is set and `**text` is the
    // string.
    if (*text) visit(std::string_view(**text));
  }
  for (const auto* photos : {&metadata.primaryPhoto, &metadata.otherPhoto}) {
    if (!*photos) continue;
    for (const auto& photo : **photos)
      visit(std::string_view(photo.url));
  }
  for (const auto& [key, value] : metadata.data) {
    visit(std::string_view(key));
    visit(std::string_view(value));
  }
}

// The plain strings are visited on every call, even when empty. Lists, context entries and
// routable points are visited item by item. Action and external IDs are visited only when present,
// and metadata last through the overload above.
template <typename Visit>
void forEachText(const FinalResult& r, Visit visit) {
  for (const auto* text : {&r.id, &r.internalId, &r.icon, &r.descrAddress, &r.matchingName,
                           &r.layer, &r.address.houseNumber, &r.address.fullAddress}) {
    visit(std::string_view(*text));
  }
  for (const auto* list : {&r.names, &r.languages, &r.categories, &r.address.streets}) {
    for (const auto& text : *list)
      visit(std::string_view(text));
  }
  for (const auto& entry : r.address.context) {
    visit(std::string_view(entry.layer));
    for (const auto& name : entry.names)
      visit(std::string_view(name));
  }
  for (const auto& point : r.routablePoints)
    visit(std::string_view(point.name));
  if (r.action) {
    visit(std::string_view(r.action->endpoint));
    visit(std::string_view(r.action->path));
    if (r.action->query) visit(std::string_view(*r.action->query));
    if (r.action->body) {
      // The body is a byte vector; it is viewed as characters with its own size, so `visit` sees
      // every byte, zero bytes included.
      visit(std::string_view(reinterpret_cast<const char*>(r.action->body->data()),
                             r.action->body->size()));
    }
  }
  if (r.externalIDs) {
    for (const auto& [key, value] : *r.externalIDs) {
      visit(std::string_view(key));
      visit(std::string_view(value));
    }
  }
  if (r.metadata) forEachText(*r.metadata, visit);
}

}  // namespace lumora::search
