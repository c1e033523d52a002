// Switches the process to another time zone for the life of the object: the C runtime's (TZ + tzset) and
// ICU's default zone, both restored afterwards. Lets one test process run its cases in several zones.
#pragma once

#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace vexor::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* tz = std::getenv("TZ")) {
            hadTz_ = true;
            savedTz_ = tz;
        }
        savedIcuZone_.reset(icu::TimeZone::createDefault());
        setenv("TZ", zone, 1);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    }
    ~ScopedTimeZone()
    {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        icu::TimeZone::adoptDefault(savedIcuZone_.release());
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadTz_ = false;
    std::string savedTz_;
    std::unique_ptr<icu::TimeZone> savedIcuZone_;
};

}  // namespace vexor::test
