// Channel lists as people write them on the command line.
#include "ChannelList.h"

#include <gtest/gtest.h>

// Runs ParseChannelList over tables of texts it must take or refuse. An accepted list comes back
// in ascending order without repeats, so "5,1-3,2" gives 1, 2, 3, 5; a refused one returns false,
// leaves the vector empty and quotes the offending item.
TEST(ChannelList, NumbersAndRangesInOrderEachOnce)
{
    const std::pair<const char*, std::vector<uint32_t>> good[] = {
        {"1", {1}},   {"2", {2}},   {"1,3-5", {1, 3, 4, 5}}, {"5,1-3,2", {1, 2, 3, 5}},
        {"4-4", {4}}, {"007", {7}}, {"65535", {65535}},      {"65534-65535,1", {1, 65534, 65535}},
    };
    for (const auto& [text, expected] : good) {
        std::vector<uint32_t> channels;
        // The stale text proves that success clears an earlier message.
        std::string error = "stale";
        EXPECT_TRUE(ParseChannelList(text, channels, error)) << text << ": " << error;
        EXPECT_EQ(expected, channels) << text;
        EXPECT_EQ("", error);
    }
}

TEST(ChannelList, AnythingElseIsRefusedWithTheItem)
{
    // An empty item counts as wrong wherever it stands, and is quoted as ''.
    const std::pair<const char*, const char*> bad[] = {
        {"", "''"},           {"0", "'0'"},
        {"1,", "''"},         {",1", "''"},
        {"1,,2", "''"},       {"3-1", "'3-1'"},
        {"1-", "'1-'"},       {"-2", "'-2'"},
        {"+1", "'+1'"},       {" 1", "' 1'"},
        {"1 ", "'1 '"},       {"a", "'a'"},
        {"65536", "'65536'"}, {"1-99999999999999999999", "'1-99999999999999999999'"},
        {"2,x-3", "'x-3'"},   {"1-2-3", "'1-2-3'"},
    };
    for (const auto& [text, item] : bad) {
        // Starts filled, so the emptiness check below shows that a refusal drops old contents.
        std::vector<uint32_t> channels{9};
        std::string error;
        EXPECT_FALSE(ParseChannelList(text, channels, error)) << text;
        EXPECT_TRUE(channels.empty()) << text;
        EXPECT_NE(std::string::npos, error.find(item)) << text << ": " << error;
    }
}
