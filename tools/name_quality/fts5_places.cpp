/*
 * Keeps an in-memory SQLite FTS5 table of places. The constructor inserts every row in one
 * transaction, optimizes the index, and prepares the one ranked query that Search then reuses.
 * Each row's rowid is its index in m_rows, so a matching rowid leads straight back to its Found.
 * MatchExpression turns typed text into FTS5 query syntax before it is bound.
 */
#include "tools/name_quality/fts5_places.hpp"

#include <cctype>
#include <stdexcept>

namespace namequality {
namespace {

// ASCII letters and digits count, and so does any byte with the top bit set, that is any byte of a
// multi-byte UTF-8 character. A part of punctuation alone, such as "-", counts as no word.
bool HasWordCharacter(const std::string& part) {
  for (const char c : part)
    if (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) return true;
  return false;
}

}  // namespace

Fts5Places::Fts5Places(const std::vector<Fts5Row>& rows) {
  if (sqlite3_open(":memory:", &m_db) != SQLITE_OK) throw std::runtime_error("sqlite: cannot open");
  Exec(
      "BEGIN; CREATE VIRTUAL TABLE places USING fts5(name, divisions, "
      "tokenize = 'unicode61 remove_diacritics 2');");
  sqlite3_stmt* insert = nullptr;
  // The insert is prepared once and reset after every step, so each row rebinds the same
  // statement.
  sqlite3_prepare_v2(m_db, "INSERT INTO places(rowid, name, divisions) VALUES (?, ?, ?)", -1,
                     &insert, nullptr);
  for (const auto& row : rows) {
    // The rowid is the index this row will get in m_rows, because the push_back below runs only
    // after a successful step.
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(m_rows.size()));
    // SQLITE_TRANSIENT makes SQLite copy the text before the bind returns.
    sqlite3_bind_text(insert, 2, row.place.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, row.divisions.c_str(), -1, SQLITE_TRANSIENT);
    const int step = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (step != SQLITE_DONE) {
      sqlite3_finalize(insert);
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(m_db));
    }
    m_rows.push_back(row.place);
  }
  sqlite3_finalize(insert);
  // The optimize command runs after the commit and merges the index into one segment.
  Exec("COMMIT; INSERT INTO places(places) VALUES('optimize');");
  // FTS5 ranks by bm25 by default, best first. LIMIT is bound again on every Search.
  if (sqlite3_prepare_v2(m_db,
                         "SELECT rowid FROM places WHERE places MATCH ? ORDER BY rank LIMIT ?", -1,
                         &m_query, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(m_db));
  }
}

Fts5Places::~Fts5Places() {
  sqlite3_finalize(m_query);
  sqlite3_close(m_db);
}

void Fts5Places::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

std::string Fts5Places::MatchExpression(const std::string& query) {
  std::vector<std::string> parts;
  std::string part;
  // The appended blank flushes the last part. A double quote is doubled because each part goes
  // inside an FTS5 quoted string.
  for (const char c : query + " ") {
    if (c != ' ') {
      part += c == '"' ? "\"\"" : std::string(1, c);
    } else if (!part.empty()) {
      if (HasWordCharacter(part)) parts.push_back(part);
      part.clear();
    }
  }
  std::string expression;
  for (size_t i = 0; i < parts.size(); ++i)
    expression += (i ? " \"" : "\"") + parts[i] + (i + 1 == parts.size() ? "\"*" : "\"");
  return expression;
}

std::vector<Found> Fts5Places::Search(const std::string& query, size_t limit) {
  std::vector<Found> found;
  const std::string expression = MatchExpression(query);
  // A query of blanks or punctuation alone yields an empty expression, so no MATCH runs and the
  // answer is empty.
  if (expression.empty()) return found;
  sqlite3_bind_text(m_query, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(m_query, 2, static_cast<sqlite3_int64>(limit));
  while (sqlite3_step(m_query) == SQLITE_ROW)
    found.push_back(m_rows.at(static_cast<size_t>(sqlite3_column_int64(m_query, 0))));
  // Resetting the statement lets the next Search bind and step it again.
  sqlite3_reset(m_query);
  return found;
}

}  // namespace namequality
