// Sets ICU's default locale for one test and puts the previous one back afterwards.
#pragma once

#include <unicode/locid.h>

namespace plugins_test {

class ScopedIcuLocale {
public:
    explicit ScopedIcuLocale(const char* name) : previous_(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedIcuLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    ScopedIcuLocale(const ScopedIcuLocale&) = delete;
    ScopedIcuLocale& operator=(const ScopedIcuLocale&) = delete;

private:
    icu::Locale previous_;
};

}  // namespace plugins_test
