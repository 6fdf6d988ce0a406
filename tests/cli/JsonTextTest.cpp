// JSON text that keeps every byte of a name, and the report's lines written with it.
#include "JsonText.h"
#include "ReportFile.h"

#include <gtest/gtest.h>

TEST(JsonStringLiteral, ValidTextAsItIsOtherBytesAsSurrogateEscapes)
{
    const struct
    {
        std::string bytes, literal;
    } cases[] = {
        {"take.wav", "\"take.wav\""},
        {"Sz\xc3\xa9ne \xe2\x82\xac \xf0\x9f\x8e\xa4", "\"Sz\xc3\xa9ne \xe2\x82\xac \xf0\x9f\x8e\xa4\""},   // é € 🎤
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"a\nb\tc\r\x01\x1f\x7f", "\"a\\nb\\tc\\r\\u0001\\u001f\x7f\""},
        {std::string("n\0l", 3), "\"n\\u0000l\""},
        // each byte outside a valid sequence alone
        {"caf\xe9.wav", "\"caf\\udce9.wav\""},                      // Latin-1
        {"\x80\xff", "\"\\udc80\\udcff\""},                         // stray bytes
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                         // overlong '/'
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},              // an encoded surrogate
        {"\xe2\x82!", "\"\\udce2\\udc82!\""},                       // cut short
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},   // past U+10FFFF
        {"\xe2\x82\xac\xe2", "\"\xe2\x82\xac\\udce2\""},            // valid, then cut at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(c.literal, JsonStringLiteral(c.bytes));
    }
}

// nlohmann writes what it can, and reads its text back; the other strings take their
// literals, wherever they stand (keys, arrays, beside strings that mimic a placeholder).
TEST(JsonText, DocumentsWithAnyStrings)
{
    nlohmann::ordered_json doc;
    doc["plain"] = "a\u00e9\n";
    doc["odd"] = "caf\xe9";
    doc["list"] = {std::string("x\0y", 3), "\\u0000", 7, nullptr};
    doc["k\xff"] = true;
    EXPECT_EQ("{\"plain\":\"a\u00e9\\n\",\"odd\":\"caf\\udce9\",\"list\":[\"x\\u0000y\",\"\\\\u0000\",7,null],"
              "\"k\\udcff\":true}",
              JsonText(doc));
    const nlohmann::json valid = {{"a", "\u00e9\u20ac"}, {"b", {1, 2}}};
    EXPECT_EQ(valid.dump(), JsonText(valid));
    EXPECT_EQ(valid, nlohmann::json::parse(JsonText(valid)));
}

TEST(ReportFile, OneLinePerSource)
{
    SFileReport split;
    split.path = "in/take\xe9.wav";
    split.outputs = {{"out/take\xe9_L.WAV", 1, "Boom", 4, 96}, {"out/take\xe9_R.WAV", 2, "", 4, 96}};
    split.leftOut = {3};
    EXPECT_EQ("{\"path\":\"in/take\\udce9.wav\",\"status\":\"split\",\"outputs\":["
              "{\"path\":\"out/take\\udce9_L.WAV\",\"channel\":1,\"track_name\":\"Boom\",\"frames\":4,\"bytes\":96},"
              "{\"path\":\"out/take\\udce9_R.WAV\",\"channel\":2,\"track_name\":null,\"frames\":4,\"bytes\":96}],"
              "\"left_out\":[3]}\n",
              CReportFile::Line(split));
    SFileReport failed;
    failed.path = "junk.wav";
    failed.status = EFileStatus::Failed;
    failed.reason = "not a RIFF/WAVE file";
    EXPECT_EQ("{\"path\":\"junk.wav\",\"status\":\"failed\",\"reason\":\"not a RIFF/WAVE file\",\"outputs\":[],"
              "\"left_out\":[]}\n",
              CReportFile::Line(failed));
    failed.status = EFileStatus::Skipped;
    EXPECT_EQ("{\"path\":\"junk.wav\",\"status\":\"skipped\",\"outputs\":[],\"left_out\":[]}\n",
              CReportFile::Line(failed));
}
