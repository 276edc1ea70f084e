// Sets the locale of the dates (their formats, digits and calendar) for one test, by name as
// QLocale names it ("ar_EG", "fa_IR"), and puts the run's back afterwards.
#pragma once

#include <string>

#include "platform/Dates.h"
#include "platform/Text.h"

class DateLocaleScope {
public:
    explicit DateLocaleScope(const char* locale) { SetDateLocale(locale); }
    ~DateLocaleScope() {
        SetDateLocale(locale_);
        SetShortDateFormat(shortDate_);
        SetLongTimeFormat(longTime_);
    }
    DateLocaleScope(const DateLocaleScope&) = delete;
    DateLocaleScope& operator=(const DateLocaleScope&) = delete;

private:
    std::string locale_ = ToStdString(DateLocale().name());
    std::string shortDate_ = ShortDateFormat();
    std::string longTime_ = LongTimeFormat();
};
