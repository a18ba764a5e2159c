#include "util/utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace dayleaf {
namespace {

TEST(Utils, SortAscLowerCases) {
    EXPECT_EQ(sort_asc("Work"), "work");
    EXPECT_EQ(sort_asc("\u00c4PFEL"), "\u00e4pfel");
    EXPECT_EQ(sort_asc(""), "");
}

TEST(Utils, SafeStrxfrmSortsAsTheLocale) {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "scripts/install-deps generates de_DE.UTF-8";
    std::vector<std::string> words = {"Birne", "\u00c4pfel", "Apfel", "apfel", "Zitrone"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return safe_strxfrm(a) < safe_strxfrm(b);
    });
    EXPECT_EQ(words,
              (std::vector<std::string>{"apfel", "Apfel", "\u00c4pfel", "Birne", "Zitrone"}));
    // A text the locale cannot collate is its own key.
    EXPECT_EQ(safe_strxfrm(std::string("a\0b", 3)), std::string("a\0b", 3));
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace dayleaf
