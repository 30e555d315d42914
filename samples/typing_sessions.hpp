// What the sample types: the scripted session the README shows, or the
// queries a person types at the terminal.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <lumora/platform/common/expected.hpp>
#include "samples/sample_output.hpp"
#include "samples/search_session.hpp"

namespace sample {

// The keystrokes of the scripted session: a place typed letter by letter, a
// street address in a city with generated addresses, a typo.
const std::vector<std::string>& scriptedKeystrokes();

// Types each keystroke, then selects the first result of the street address
// and shows the result and the history file.
lumora::common::Expected<void, SearchFailure> runScriptedSession(SearchSession& session,
                                                                 SampleOutput& output);

// One query a line; ":N" selects suggestion N of the last list; an empty line
// or the end of input ends.
lumora::common::Expected<void, SearchFailure> runInteractiveSession(SearchSession& session,
                                                                    SampleOutput& output,
                                                                    std::istream& input);

}  // namespace sample
