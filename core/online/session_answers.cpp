/*
 * Turns a raw HTTP answer into a results set, choosing the parser by API family and answer kind:
 * suggest, retrieve, reverse or follow-up action. Combinations without a parser give an error but
 * pass an HTTP failure through unchanged.
 */
#include "lumora/core/online/session_answers.hpp"

#include "lumora/core/results/autofill_parser.hpp"
#include "lumora/core/results/geocoding_parser.hpp"
#include "lumora/core/results/lookout_parser.hpp"
#include "lumora/core/results/omni_parser.hpp"

namespace lumora::search {
namespace {

Expected<ResultsSet> unsupported(Expected<std::string> answer) {
  // A transport error keeps its own error, so the caller sees why the request failed.
  if (!answer) return makeError(std::move(answer.error()));
  return makeError(InternalError{"Unsupported API type"});
}

}  // namespace

Expected<ResultsSet> parseSuggestAnswer(ApiType family, Expected<std::string> answer) {
  switch (family) {
    case ApiType::Geocoding:
      return makeResults<parser::GeocodingV5Parser::Response>(std::move(answer));
    case ApiType::Omni:
      return makeResults<parser::OmniParser::Response>(std::move(answer));
    case ApiType::Autofill:
      return makeResults<parser::AutofillParser::Response>(std::move(answer));
    case ApiType::Lookout:
      return makeResults<parser::LookoutParser::Response>(std::move(answer));
  }
  // Reached only for an `ApiType` value outside the four handled cases.
  return unsupported(std::move(answer));
}

// Geocoding has no retrieve parser, so its category and retrieve answers become "Unsupported API
// type".
Expected<ResultsSet> parseRetrieveAnswer(ApiType family, Expected<std::string> answer) {
  switch (family) {
    case ApiType::Omni:
      return makeResults<parser::OmniParser::Result>(std::move(answer));
    case ApiType::Autofill:
      return makeResults<parser::AutofillParser::Result>(std::move(answer));
    case ApiType::Lookout:
      return makeResults<parser::LookoutParser::Result>(std::move(answer));
    case ApiType::Geocoding:
      break;
  }
  return unsupported(std::move(answer));
}

Expected<ResultsSet> parseReverseAnswer(ApiType family, Expected<std::string> answer) {
  // Geocoding parses reverse answers like forward answers; every other family uses its retrieve
  // parser.
  if (family == ApiType::Geocoding) {
    return makeResults<parser::GeocodingV5Parser::Response>(std::move(answer));
  }
  return parseRetrieveAnswer(family, std::move(answer));
}

Expected<ResultsSet> parseActionAnswer(ApiType family, bool suggestion,
                                       Expected<std::string> answer) {
  switch (family) {
    case ApiType::Lookout:
      return makeResults<parser::LookoutParser::Result>(std::move(answer));
    case ApiType::Autofill:
      return makeResults<parser::AutofillParser::Result>(std::move(answer));
    // Omni and any other family: suggest follow-ups parse as a response, and all other follow-ups
    // as a single result.
    default:
      return suggestion ? makeResults<parser::OmniParser::Response>(std::move(answer))
                        : makeResults<parser::OmniParser::Result>(std::move(answer));
  }
}

}  // namespace lumora::search
