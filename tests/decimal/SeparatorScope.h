// Sets the number marks for one test and restores the run's afterwards: those of a locale whose
// decimal separator is the one given and which groups in threes with the other one of "," and
// ".", or those of the locale named ("fr_FR", "en_IN").
#pragma once

#include "platform/Locale.h"

class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : saved_(NumberMarks()) {
        SetDecimalSeparator(separator);
    }
    explicit SeparatorScope(const char* locale) : saved_(NumberMarks()) {
        SetNumberMarks(LocaleNumberMarks(locale));
    }
    ~SeparatorScope() { SetNumberMarks(saved_); }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    TNumberMarks saved_;
};
