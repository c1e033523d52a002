// Finds secrets left in released memory: while a scan is active, every block given back through
// operator delete is searched for the pattern before it is freed. This test program replaces the global
// operator new and delete for that (plain malloc and free otherwise); memory libraries release with
// free() (libcurl, OpenSSL) is not seen.
//
//   FreedMemoryScan scan("the password");
//   { DefaultAuthenticator login(...); login.authenticate(host); }
//   EXPECT_EQ(scan.hits(), 0);
#pragma once

#include <string>

namespace vexor::test {

class FreedMemoryScan {
public:
    explicit FreedMemoryScan(std::string pattern);
    ~FreedMemoryScan();
    FreedMemoryScan(const FreedMemoryScan&) = delete;
    FreedMemoryScan& operator=(const FreedMemoryScan&) = delete;

    // Released blocks that held the pattern so far.
    int hits() const;

private:
    std::string pattern_;
};

}  // namespace vexor::test
