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

namespace {

struct SSchemeCase
{
    EOutputNames scheme;
    uint32_t mask;
    uint16_t channels;
    Names expected;   // after "take"
};

// Masks as writers give them: 0x3 stereo, 0x7 LCR, 0x33 quad, 0x107 LCRS, 0x3F and 0x60F
// 5.1 (back or side surrounds), 0x707 6.0, 0x70F 6.1, 0x637 7.0, 0x63F 7.1.
const SSchemeCase kSchemeCases[] = {
    {EOutputNames::Numbers, 0x3F, 6, {"_1.WAV", "_2.WAV", "_3.WAV", "_4.WAV", "_5.WAV", "_6.WAV"}},
    {EOutputNames::Speakers, 0x4, 1, {"_FC.WAV"}},
    {EOutputNames::Speakers, 0x3, 2, {"_FL.WAV", "_FR.WAV"}},
    {EOutputNames::Speakers, 0x3F, 6, {"_FL.WAV", "_FR.WAV", "_FC.WAV", "_LFE.WAV", "_BL.WAV", "_BR.WAV"}},
    {EOutputNames::Speakers,
     0x3FFC0,
     12,
     {"_FLC.WAV", "_FRC.WAV", "_BC.WAV", "_SL.WAV", "_SR.WAV", "_TC.WAV", "_TFL.WAV", "_TFC.WAV", "_TFR.WAV",
      "_TBL.WAV", "_TBC.WAV", "_TBR.WAV"}},
    // no mask, fewer speakers than channels, bits past the named ones: numbered
    {EOutputNames::Speakers, 0, 2, {"_L.WAV", "_R.WAV"}},
    {EOutputNames::Speakers, 0x3, 3, {"_FL.WAV", "_FR.WAV", "_3.WAV"}},
    {EOutputNames::Speakers, 0x80000001, 2, {"_FL.WAV", "_R.WAV"}},
    {EOutputNames::ProTools, 0x3, 2, {".L.WAV", ".R.WAV"}},
    {EOutputNames::ProTools, 0, 2, {".L.WAV", ".R.WAV"}},
    {EOutputNames::ProTools, 0x7, 3, {".L.WAV", ".R.WAV", ".C.WAV"}},
    {EOutputNames::ProTools, 0x33, 4, {".L.WAV", ".R.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x107, 4, {".L.WAV", ".R.WAV", ".C.WAV", ".S.WAV"}},
    {EOutputNames::ProTools, 0x37, 5, {".L.WAV", ".R.WAV", ".C.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x3F, 6, {".L.WAV", ".R.WAV", ".C.WAV", ".LFE.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x60F, 6, {".L.WAV", ".R.WAV", ".C.WAV", ".LFE.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x707, 6, {".L.WAV", ".R.WAV", ".C.WAV", ".Cs.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x70F, 7, {".L.WAV", ".R.WAV", ".C.WAV", ".LFE.WAV", ".Cs.WAV", ".Ls.WAV", ".Rs.WAV"}},
    {EOutputNames::ProTools, 0x637, 7, {".L.WAV", ".R.WAV", ".C.WAV", ".Lsr.WAV", ".Rsr.WAV", ".Lss.WAV", ".Rss.WAV"}},
    {EOutputNames::ProTools,
     0x63F,
     8,
     {".L.WAV", ".R.WAV", ".C.WAV", ".LFE.WAV", ".Lsr.WAV", ".Rsr.WAV", ".Lss.WAV", ".Rss.WAV"}},
    // layouts Pro Tools does not know, mono, and channels past the mask: numbered
    {EOutputNames::ProTools, 0x4, 1, {"_M.WAV"}},
    {EOutputNames::ProTools, 0xFF, 8, {"_1.WAV", "_2.WAV", "_3.WAV", "_4.WAV", "_5.WAV", "_6.WAV", "_7.WAV", "_8.WAV"}},
    {EOutputNames::ProTools, 0x3, 3, {".L.WAV", ".R.WAV", "_3.WAV"}},
    {EOutputNames::ProTools, 0, 3, {"_1.WAV", "_2.WAV", "_3.WAV"}},
};

}   // namespace

TEST(OutputNames, SpeakerAndProToolsSchemesFollowTheMask)
{
    for (const SSchemeCase& c : kSchemeCases) {
        SCOPED_TRACE(testing::Message() << "scheme " << int(c.scheme) << " mask 0x" << std::hex << c.mask);
        Names expected;
        for (const std::string& suffix : c.expected)
            expected.push_back("take" + suffix);
        EXPECT_EQ(expected, NameOutputs(c.scheme, SOutputNaming{"take", Names(c.channels), c.mask}));
    }
}
