// The iXML track list: names as a reader of the document sees them, the document cut down
// to one channel's track with every other byte kept, and documents that do not parse.
#include "IxmlTracks.h"

#include <gtest/gtest.h>

namespace {

// The text is full of places where a plain search goes wrong: an entity value holding ]>, an
// attribute holding >, a commented-out track list that counts 9, and a NAME outside the list. Two
// tracks claim channel 2, one index is no number and one track is empty, so each lookup has a
// wrong answer to avoid.
const char kDoc[] = "<?xml version=\"1.0\"?>\n"
                    "<!DOCTYPE BWFXML [ <!ENTITY x \"]>\"> ]>\n"
                    "<BWFXML note='a > b'>\n"
                    " <!-- <TRACK_LIST><TRACK_COUNT>9</TRACK_COUNT></TRACK_LIST> -->\n"
                    " <TRACK_LIST>\n"
                    "  <TRACK_COUNT> 4 </TRACK_COUNT>\n"
                    "  <TRACK><CHANNEL_INDEX>7</CHANNEL_INDEX><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX>"
                    "<NAME><![CDATA[A&B <1>]]></NAME></TRACK>\n"
                    "  <TRACK><INTERLEAVE_INDEX> 1 </INTERLEAVE_INDEX><NAME>&#x42;oom &amp; &#80;ole</NAME></TRACK>\n"
                    "  <TRACK><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><NAME>second claim</NAME></TRACK>\n"
                    "  <TRACK><INTERLEAVE_INDEX>x</INTERLEAVE_INDEX><NAME>no channel</NAME></TRACK>\n"
                    "  <TRACK/>\n"
                    " </TRACK_LIST>\n"
                    " <NAME>not a track's</NAME>\n"
                    "</BWFXML>\n";

}   // namespace

TEST(IxmlTracks, NamesAreTheDecodedTextOfEachChannelsFirstTrack)
{
    CIxmlTracks tracks;
    ASSERT_TRUE(tracks.Parse(kDoc));
    EXPECT_TRUE(tracks.HasTrackList());
    // The index is written " 1 ", so blanks around a number must not matter. &#x42; is hexadecimal
    // for B, &#80; is decimal for P, and &amp; gives the ampersand.
    EXPECT_EQ("Boom & Pole", tracks.GetName(1));
    EXPECT_EQ("A&B <1>", tracks.GetName(2));   // the first track that claims channel 2
    EXPECT_EQ("", tracks.GetName(3));
    // The track whose index is "x" must not turn up as channel 0.
    EXPECT_EQ("", tracks.GetName(0));
}

TEST(IxmlTracks, TheCutKeepsOneTrackAndEveryOtherByte)
{
    CIxmlTracks tracks;
    ASSERT_TRUE(tracks.Parse(kDoc));
    // The search needs the line break and one blank before the tag, which the commented-out list
    // does not have, so it finds the real one. Adding 1 keeps the line break in head.
    const std::string head(kDoc, std::string(kDoc).find("\n <TRACK_LIST>") + 1);
    const std::string tail = " </TRACK_LIST>\n <NAME>not a track's</NAME>\n</BWFXML>\n";
    // The kept track's index goes from 2 to 1 and the count from " 4 " to "1", blanks included.
    // CHANNEL_INDEX stays 7, and the later track that also claims channel 2 is dropped.
    EXPECT_EQ(head +
                  " <TRACK_LIST>\n  <TRACK_COUNT>1</TRACK_COUNT>\n"
                  "  <TRACK><CHANNEL_INDEX>7</CHANNEL_INDEX><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>"
                  "<NAME><![CDATA[A&B <1>]]></NAME></TRACK>\n" +
                  tail,
              tracks.ForChannel(2));
    // The name keeps its references as written; decoding them here would change bytes the cut has
    // to keep.
    EXPECT_EQ(head +
                  " <TRACK_LIST>\n  <TRACK_COUNT>1</TRACK_COUNT>\n"
                  "  <TRACK><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>&#x42;oom &amp; &#80;ole</NAME></TRACK>\n" +
                  tail,
              tracks.ForChannel(1));
    // a channel without a track keeps none
    EXPECT_EQ(head + " <TRACK_LIST>\n  <TRACK_COUNT>0</TRACK_COUNT>\n" + tail, tracks.ForChannel(5));
}

TEST(IxmlTracks, ADocumentWithoutATrackListIsKeptWhole)
{
    // The two zero bytes are appended as a counted string, since a literal would end at the first
    // one. Zero padding after the root element must neither fail the parse nor get lost.
    const std::string doc = std::string("<BWFXML><PROJECT>x</PROJECT></BWFXML>\n") + std::string(2, '\0');
    CIxmlTracks tracks;
    ASSERT_TRUE(tracks.Parse(doc));
    EXPECT_FALSE(tracks.HasTrackList());
    EXPECT_EQ(doc, tracks.ForChannel(1));
}

TEST(IxmlTracks, ADocumentThatDoesNotParseIsKeptWholeAndNamesNothing)
{
    const char* const docs[] = {
        "",
        "   ",
        "<BWFXML><TRACK_LIST><TRACK><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>A</NAME></TRACK></BWFXML>",
        "<BWFXML><TRACK_LIST></BWFXML></TRACK_LIST>",
        "<BWFXML><TRACK_LIST/></BWFXML>trailing text",
        "text before<BWFXML/>",
        "<BWFXML><TRACK_LIST/></BWFXML><SECOND/>",
        "<BWFXML><!-- left open </BWFXML>",
        "<BWFXML><![CDATA[ left open </BWFXML>",
        "<BWFXML a=\"left open></BWFXML>",
        "<BWFXML><TRACK_LIST",
        "<BWFXML></ BWFXML>",
        "<?xml version=\"1.0\"",
        // two track lists: which one tells the tracks is anyone's guess
        "<BWFXML><TRACK_LIST><TRACK><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>A</NAME></TRACK></TRACK_LIST>"
        "<TRACK_LIST/></BWFXML>",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        CIxmlTracks tracks;
        EXPECT_FALSE(tracks.Parse(doc));
        // Several of these documents open a track list before they break, so what was found up to
        // the error must not remain visible.
        EXPECT_FALSE(tracks.HasTrackList());
        EXPECT_EQ("", tracks.GetName(1));
        EXPECT_EQ(doc, tracks.ForChannel(1));
    }
}
