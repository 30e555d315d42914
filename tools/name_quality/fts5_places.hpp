// The yardstick of the name quality check: SQLite FTS5 over the same places
// and divisions, Unicode tokens without diacritics, the last word of a query
// a prefix, answers ranked by bm25.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace namequality {

struct Found {
  std::string name;
  double lon = 0, lat = 0;
};

struct Fts5Row {
  Found place;
  std::string divisions;  // the names of the divisions it lies in
};

class Fts5Places {
 public:
  explicit Fts5Places(const std::vector<Fts5Row>& rows);
  ~Fts5Places();
  Fts5Places(const Fts5Places&) = delete;
  Fts5Places& operator=(const Fts5Places&) = delete;

  std::vector<Found> Search(const std::string& query, size_t limit);

  // Each blank-separated part of the query as a phrase, the last one a prefix.
  static std::string MatchExpression(const std::string& query);

 private:
  void Exec(const char* sql);

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_query = nullptr;
  std::vector<Found> m_rows;
};

}  // namespace namequality
