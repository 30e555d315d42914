// The fields of a record, shared by its copies: a copy costs a count, not
// its texts, lists and maps, so handing out every record (a provider's
// map) stays cheap however much they hold. A change gives the record its
// own copy first; copies made before keep what they saw.
#pragma once

#include <memory>
#include <utility>

namespace LumoraSearch {

template <typename Fields>
class SharedFields {
 public:
  explicit SharedFields(Fields fields) : fields_(std::make_shared<Fields>(std::move(fields))) {}
  // A record moved from keeps its fields too: moving copies.
  SharedFields(const SharedFields&) = default;
  SharedFields& operator=(const SharedFields&) = default;

  const Fields& operator*() const { return *fields_; }
  const Fields* operator->() const { return fields_.get(); }

  // Changes this record's fields alone.
  template <typename Change>
  void change(const Change& change) {
    auto own = std::make_shared<Fields>(*fields_);
    change(*own);
    fields_ = std::move(own);
  }

  // The fields of a record no copy was ever made of, as its decoding
  // finishes it: changed in place.
  Fields& unshared() { return *fields_; }

 private:
  std::shared_ptr<Fields> fields_;
};

}  // namespace LumoraSearch
