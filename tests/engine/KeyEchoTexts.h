// KeyEchoTexts: installs a text lookup that shows each key as "<key>" for the life of a test
// fixture, so expected texts name the key they came from. Test thread only.
#pragma once

#include "LocalizedText.h"

#include <gtest/gtest.h>

#include <string>

class KeyEchoTexts : public ::testing::Test {
protected:
    void SetUp() override {
        SetTextLookup([](std::string_view key) { return std::string("<").append(key).append(">"); });
    }
    void TearDown() override { SetTextLookup(nullptr); }
};
