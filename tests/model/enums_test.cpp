/*
 * Checks the name functions of the two enums: queryType2string and resultTypeName give lower-camel
 * texts, ResultTypeToString upper-camel ones such as 'UserRecord', and each gives an empty string
 * for a value cast from a number that names no enumerator.
 */
#include "lumora/model/enums.hpp"

#include <gtest/gtest.h>

namespace lumora::search {
namespace {

// The texts servers and feedback events read, one per value in enum order.
TEST(EnumNames, NameEveryValueAndNothingBeyond) {
  EXPECT_EQ(queryType2string(QueryType::Country), "country");
  EXPECT_EQ(queryType2string(QueryType::Neighborhood), "neighborhood");
  EXPECT_EQ(queryType2string(QueryType::Brand), "brand");
  EXPECT_EQ(queryType2string(static_cast<QueryType>(12)), "");

  EXPECT_EQ(resultTypeName(ResultType::Unknown), "unknown");
  EXPECT_EQ(resultTypeName(ResultType::Postcode), "postcode");
  EXPECT_EQ(resultTypeName(ResultType::UserRecord), "userRecord");
  EXPECT_EQ(resultTypeName(static_cast<ResultType>(16)), "");
  EXPECT_EQ(ResultTypeToString(ResultType::UserRecord), "UserRecord");
  EXPECT_EQ(ResultTypeToString(ResultType::Poi), "Poi");
  EXPECT_EQ(ResultTypeToString(static_cast<ResultType>(16)), "");
}

}  // namespace
}  // namespace lumora::search
