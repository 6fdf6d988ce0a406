// The names of a source's outputs, numbered or after its tracks.
#include "OutputNames.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// The longest track name that "take_" + name + ".WAV" leaves a file name (255 bytes).
const std::string kLongest(246, 'n');

struct SNamesCase
{
    Names tracks;
    Names expected;   // after "take"
};

const SNamesCase kNamesCases[] = {
    // no names: today's names
    {{""}, {"_M.WAV"}},
    {{"", ""}, {"_L.WAV", "_R.WAV"}},
    {{"", "", ""}, {"_1.WAV", "_2.WAV", "_3.WAV"}},
    // names, spaces and other scripts included
    {{"Boom"}, {"_Boom.WAV"}},
    {{"MixL", "MixR"}, {"_MixL.WAV", "_MixR.WAV"}},
    {{"Boom & Pole", "Ton \xC3\x84", ""}, {"_Boom & Pole.WAV", "_Ton \xC3\x84.WAV", "_3.WAV"}},
    // a name that repeats an earlier one, case aside, keeps the numbered name
    {{"Boom", "BOOM", "boom"}, {"_Boom.WAV", "_2.WAV", "_3.WAV"}},
    {{"a/b", "a/b", "x"}, {"_1.WAV", "_2.WAV", "_x.WAV"}},
    // a name that gives another output's numbered name, case aside; its own is no collision
    {{"R", "L"}, {"_L.WAV", "_R.WAV"}},
    {{"r", "x"}, {"_L.WAV", "_x.WAV"}},
    {{"L", "R"}, {"_L.WAV", "_R.WAV"}},
    {{"3", "2", ""}, {"_1.WAV", "_2.WAV", "_3.WAV"}},
    {{"1", "", "", "", "", "", "", "", "", "", ""},
     {"_1.WAV", "_02.WAV", "_03.WAV", "_04.WAV", "_05.WAV", "_06.WAV", "_07.WAV", "_08.WAV", "_09.WAV", "_10.WAV",
      "_11.WAV"}},
    // a name that cannot stand in a file name
    {{"Lav/2", ".hidden", ".."}, {"_1.WAV", "_2.WAV", "_3.WAV"}},
    {{"tab\there", "line\nend", "del\x7F"}, {"_1.WAV", "_2.WAV", "_3.WAV"}},
    // C1 controls, as UTF-8 or as stray bytes; bytes of that value inside a character are fine
    {{"csi\xC2\x9B", "nel\x85", "x\x9B"}, {"_1.WAV", "_2.WAV", "_3.WAV"}},
    {{"\xE2\x82\xAC", "nbsp\xC2\xA0", "latin1 \xE9"}, {"_\xE2\x82\xAC.WAV", "_nbsp\xC2\xA0.WAV", "_latin1 \xE9.WAV"}},
    {{kLongest + "n", kLongest}, {"_L.WAV", "_" + kLongest + ".WAV"}},
};

}   // namespace

TEST(OutputNames, TracksNameTheOutputsAsFarAsTheRulesAllow)
{
    for (const SNamesCase& c : kNamesCases) {
        SCOPED_TRACE(testing::PrintToString(c.tracks));
        Names expected;
        for (const std::string& suffix : c.expected)
            expected.push_back("take" + suffix);
        EXPECT_EQ(expected, GetOutputNames("take", c.tracks));
    }
}
