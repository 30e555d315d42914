// One core result as the public layer reads it. The engines' adapter
// implements it over the core record; nothing else in the public layer
// holds the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/model/search_result.hpp"

namespace LumoraSearch {

class CoreSearchResultProtocol {
 public:
  virtual ~CoreSearchResultProtocol() = default;
  virtual const std::string& id() const = 0;
  virtual const std::vector<lumora::search::ResultType>& types() const = 0;
  virtual const std::vector<std::string>& names() const = 0;
  virtual const std::vector<std::string>& languages() const = 0;
  virtual const std::optional<std::string>& descrAddress() const = 0;
  virtual std::optional<Coordinate> center() const = 0;
  // Minutes.
  virtual std::optional<double> eta() const = 0;
  virtual const std::optional<std::vector<std::string>>& categories() const = 0;
  virtual const std::optional<std::string>& icon() const = 0;
  virtual const std::optional<std::vector<lumora::search::RoutablePoint>>& routablePoints()
      const = 0;
  virtual const std::optional<lumora::search::SuggestAction>& action() const = 0;
  virtual std::optional<int64_t> serverIndex() const = 0;
  virtual std::optional<double> distance() const = 0;

  // The further fields that suggestions and results are made of.
  virtual const std::optional<std::vector<lumora::search::SearchAddress>>& addresses() const = 0;
  virtual const std::optional<std::string>& matchingName() const = 0;
  virtual const std::optional<lumora::search::ResultMetadata>& metadata() const = 0;
  virtual std::optional<lumora::search::ResultAccuracy> accuracy() const = 0;
  virtual const std::optional<std::string>& layer() const = 0;
  virtual const std::optional<std::string>& userRecordID() const = 0;
  // The result's ids in other sources; none by default.
  virtual const std::optional<std::unordered_map<std::string, std::string>>& externalIDs() const {
    static const std::optional<std::unordered_map<std::string, std::string>> none;
    return none;
  }
};

}  // namespace LumoraSearch
