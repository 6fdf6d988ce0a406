// Names folded as a case-blind disk compares them.
#include "CaseFold.h"

#include <gtest/gtest.h>

TEST(FoldCase, FoldsEveryScriptWithCaseAndLeavesOtherBytes)
{
    const struct
    {
        std::string text, folded;
    } cases[] = {
        // ASCII: letters only
        {"Take_01 [A-Z].WAV", "take_01 [a-z].wav"},
        {"", ""},
        // Latin-1 and beyond: É/é, the micro sign to Greek mu, Ÿ (U+0178) to ÿ (U+00FF)
        {"\xC3\x89mile", "\xC3\xA9mile"},
        {"\xC3\xA9mile", "\xC3\xA9mile"},
        {"\xC2\xB5s \xC5\xB8", "\xCE\xBCs \xC3\xBF"},
        // Greek: Ω to ω, final sigma to sigma (simple folding, one code point each)
        {"\xCE\xA9\xCE\xA3\xCF\x82", "\xCF\x89\xCF\x83\xCF\x83"},
        // Cyrillic: Ж to ж, Ѐ (U+0400) to ѐ (U+0450)
        {"\xD0\x96\xD0\x80", "\xD0\xB6\xD1\x90"},
        // alternating pairs (Ā ā Ă) and four-byte letters (Deseret 𐐀 to 𐐨)
        {"\xC4\x80\xC4\x81\xC4\x82", "\xC4\x81\xC4\x81\xC4\x83"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        // simple, not full folding: ß and the capital sharp s (U+1E9E) both give ß; İ stays
        {"\xC3\x9F \xE1\xBA\x9E \xC4\xB0", "\xC3\x9F \xC3\x9F \xC4\xB0"},
        // invalid bytes stay as they are, the letters around them fold
        {"A\xFF\xC3(B\xC0\x80\xED\xA0\x80", "a\xFF\xC3(b\xC0\x80\xED\xA0\x80"},
        {"\xC3", "\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.folded, FoldCase(c.text));
    }
}

TEST(FoldCase, NamesOfOneFileCompareEqual)
{
    EXPECT_TRUE(SameNameFolded("\xC3\x89MILE_L.WAV", "\xC3\xA9mile_l.wav"));
    EXPECT_TRUE(SameNameFolded("\xD0\x96.WAV", "\xD0\xB6.wav"));
    EXPECT_FALSE(SameNameFolded("\xC3\xA9", "e"));
    EXPECT_FALSE(SameNameFolded("a\xFF", "a\xDF"));   // stray bytes are not folded as Latin-1
}
