// Runs a piece of a test as a user without root's rights, for the tests that need "permission denied":
// CI runs as root, which may read and write any file. A forked child takes user and group 65534
// ("nobody") when the tests run as root, and keeps the tests' own user otherwise; it runs the body and
// sends back the text it returns.
//
//   const std::string text = runUnprivileged([&] { return canRead(path) ? "read" : "refused"; });
//   EXPECT_EQ(text, "refused");
//
// The body runs in a copy of this process with one thread: it may use what this process set up, but its
// changes stay in the child. It gets HOME, TMPDIR and the XDG folders of its own, in a folder of that
// user removed afterwards; other files it should reach must be open to that user (chownToUnprivileged).
#pragma once

#include <functional>
#include <string>

namespace vexor::test {

// The body's text, or "unprivileged run failed: <why>".
std::string runUnprivileged(const std::function<std::string()>& body);

// Gives the path to the user the body runs as (nothing to do when the tests do not run as root).
bool chownToUnprivileged(const std::string& path);

}  // namespace vexor::test
