/*
 * Keeps one layer's records and its three indexes in step. An upsert checks the record and
 * computes every key before changing anything. It then removes any record with the same id, stores
 * the new one and adds it to the name, grid and category indexes. A removal rebuilds the same keys
 * from the stored record to take them out again. Every change advances the shared edition.
 */
#include "lumora/core/user_records/user_records_layer_impl.hpp"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "lumora/core/user_records/user_records_edition.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/utf.hpp"

namespace lumora::search {
namespace {

constexpr const char* kLogCategory = "Questra";

// Everything a record is indexed under. An upsert computes them all before it
// changes anything; a removal recomputes them from the stored record, so they
// are exactly those its upsert added.
struct IndexKeys {
  std::vector<std::string> nameTexts;  // the name, then each index token
  std::vector<std::string> categoryTexts;
  std::optional<PointI> cell;
};

void appendNormalized(const std::optional<std::vector<std::string>>& texts,
                      std::vector<std::string>& into) {
  // An absent list adds nothing.
  if (!texts) return;
  into.reserve(into.size() + texts->size());
  for (const auto& text : *texts)
    into.push_back(UserRecordsLayerImpl::normalize(text));
}

// Raises std::range_error for text that is not UTF-8.
IndexKeys indexKeys(const UserRecord& record) {
  IndexKeys keys;
  keys.nameTexts.push_back(UserRecordsLayerImpl::normalize(record.name));
  appendNormalized(record.indexTokens, keys.nameTexts);
  appendNormalized(record.categories, keys.categoryTexts);
  // Only records with a centre get a grid cell; records without one can be found only by their
  // words.
  if (record.center) keys.cell = toPointI(*record.center);
  return keys;
}

bool hasFiniteCenter(const UserRecord& record) {
  // A record without a centre passes; a centre with NaN or infinity in either coordinate fails.
  return !record.center || (std::isfinite(record.center->x) && std::isfinite(record.center->y));
}

}  // namespace

bool UserRecordsLayerImpl::CompareByPriority::operator()(
    const std::shared_ptr<UserRecordsLayerImpl>& a,
    const std::shared_ptr<UserRecordsLayerImpl>& b) const {
  // The greater-than puts higher priorities first: with priorities 10 and 3, the layer with 10
  // comes first.
  if (a->priority() != b->priority()) return a->priority() > b->priority();
  // `std::less` orders any two pointers, so two distinct layers of equal priority can both stay in
  // one set.
  return std::less<const UserRecordsLayerImpl*>()(a.get(), b.get());
}

UserRecordsLayerImpl::UserRecordsLayerImpl(std::string name, int32_t priority)
    : name_(std::move(name)), priority_(priority) {}

std::string UserRecordsLayerImpl::normalize(const std::string& text) {
  return strings::normalize(text);
}

void UserRecordsLayerImpl::upsert(UserRecord record) {
  if (!hasFiniteCenter(record)) {
    common::Log::warning("User record refused: its centre is not a finite point", kLogCategory);
    return;
  }
  // `ifValidText` gives no value when `indexKeys` raises, so a name, token or category that is not
  // UTF-8 refuses the whole record before any change.
  const auto keys = strings::ifValidText([&] { return indexKeys(record); });
  if (!keys) {
    common::Log::warning("User record refused: its text is not valid UTF-8", kLogCategory);
    return;
  }
  // Removing first takes out the old record's keys, so a record whose text changed is no longer
  // found under its old words.
  remove(record.id);
  advanceUserRecordsEdition();
  // The sequence grows with each stored upsert, so the new ref sorts after every stored one and
  // `Trie::add` can append it. After three upserts, the next record gets sequence 3.
  const auto& [stored, sequence] = *records_.insert({std::move(record), nextSequence_++}).first;
  const RecordRef ref{sequence, &stored};
  for (const auto& text : keys->nameTexts)
    nameIndex_.add(text, ref);
  // The grid holds plain pointers into the set; set elements do not move, so these pointers stay
  // valid until the record is erased.
  if (keys->cell) gridIndex_.add(*keys->cell, &stored);
  for (const auto& text : keys->categoryTexts)
    categoryIndex_.add(text, ref);
}

void UserRecordsLayerImpl::remove(const std::string& id) {
  const auto position = records_.find(id);
  if (position == records_.end()) return;
  advanceUserRecordsEdition();
  const UserRecord* stored = &position->record;
  // The keys are rebuilt from the stored record, which passed the same UTF-8 check at its upsert.
  const IndexKeys keys = indexKeys(*stored);
  const RecordRef ref{position->sequence, stored};
  for (const auto& text : keys.nameTexts)
    nameIndex_.remove(text, ref);
  if (keys.cell) gridIndex_.remove(*keys.cell, stored);
  for (const auto& text : keys.categoryTexts)
    categoryIndex_.remove(text, ref);
  // The record is erased last, because the refs and the grid entry removed above point into it.
  records_.erase(position);
}

void UserRecordsLayerImpl::clear() {
  // The edition advances even when the layer is already empty.
  advanceUserRecordsEdition();
  records_.clear();
  nameIndex_.clear();
  gridIndex_.clear();
  categoryIndex_.clear();
}

}  // namespace lumora::search
