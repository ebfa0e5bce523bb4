#pragma once
// Tests of worded numbers run in English (United States) and put the process's locale back after.

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace system_monitor_tests {

class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

private:
    icu::Locale previous_ = icu::Locale::getDefault();
};

}  // namespace system_monitor_tests
