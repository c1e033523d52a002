// The road's side of the screen walk's plug-in in the client (tests/screen_walk/plugin/): one request line to
// its local socket and its answer.
#pragma once

#include <chrono>
#include <string>

namespace vexor::road {

// One request to the plug-in in the client: its answer's lines up to the closing ".", or "" when the client did
// not answer within the time.
std::string roadWalkRequest(const std::string& socketPath, const std::string& line,
                            std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace vexor::road
