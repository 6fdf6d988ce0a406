// --info with --levels and --json: the lines and objects it prints for real files.
#include "CliInfo.h"
#include "JsonText.h"
#include "PolyTake.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Tests that run --info over files built sample by sample, so each expected level can be worked
// out by hand. Every test gets its own temporary folder; the builders write a file there and
// return its path, and Run hands those paths to RunInfo and gives back the printed text with the
// status.
class CInfoFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "duosplit-info-XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs the string's own writable buffer;
        // m_folder is set only once the folder exists.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (m_folder / name).string();
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A take of three tracks named Boom, Lav and none: Boom a square wave at half scale,
    // Lav silent, the third a copy of Boom.
    std::string Take(const std::string& name) const
    {
        SPolyTake take = MakePolyTake({"Boom", "Lav", ""});
        // Only the samples are replaced: the loop writes take.frames frames of three 3-byte
        // samples, keeping the data as long as the frame count says.
        take.data.clear();
        for (uint32_t i = 0; i < take.frames; ++i) {
            // Half of the 24-bit full scale 8388608, with alternating sign: peak and RMS are both
            // 20*log10(0.5), about -6.0 dBFS.
            const std::string boom = Le(i % 2 ? uint32_t(-4194304) : 4194304u, 3);
            take.data += boom + Le(0, 3) + boom;
        }
        return Write(name, take.File(false, false));
    }

    // A 16-bit stereo file in the extensible format, its mask placing FL and FR.
    std::string Extensible(const std::string& name) const
    {
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
        const std::string fmt = Le(0xFFFE, 2) + Le(2, 2) + Le(8000, 4) + Le(32000, 4) + Le(4, 2) + Le(16, 2) +
            Le(22, 2) + Le(16, 2) + Le(3, 4) + guid;
        std::string data;
        // The second channel is zero but for a 1 in the last of 100 frames: its peak is 1/32768,
        // or -90.3 dBFS, and its RMS a tenth of that, 20 dB lower at -110.3.
        for (int i = 0; i < 100; ++i)
            data += Le(32767, 2) + Le(i == 99 ? 1 : 0, 2);
        return Write(name,
                     "RIFF" + Le(4 + 8 + fmt.size() + 8 + data.size(), 4) + "WAVE" + Chunk("fmt ", fmt) +
                         Chunk("data", data));
    }

    static int Run(const SInfoRequest& request, std::string& text)
    {
        std::FILE* out = std::tmpfile();
        const int status = RunInfo(request, out, nullptr);
        // The write position is the length of the output; it has to be read before the rewind,
        // which also allows the switch from writing to reading.
        text.assign(size_t(std::ftell(out)), '\0');
        std::rewind(out);
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        return status;
    }

    std::filesystem::path m_folder;
};

}   // namespace

TEST_F(CInfoFiles, LevelsLineUnderEverySummary)
{
    const std::string take = Take("take.wav");
    const std::string stereo = Extensible("st.wav");
    const std::string junk = Write("junk.wav", std::string(100, 'x'));
    std::string text;
    // The unreadable file makes the status 1, yet the files before it are still reported in full.
    EXPECT_EQ(1, Run({{take, stereo, junk}, false, true, true}, text));
    EXPECT_EQ(take +
                  ": 24 Bits, 3 Channels, 48000 Hz, 1 001 Samples, Time 0:00.021\n"
                  "  1: peak -6.0 dBFS, RMS -6.0 dBFS, track \"Boom\"\n"
                  "  2: peak -inf dBFS, RMS -inf dBFS, track \"Lav\", silent\n"
                  "  3: peak -6.0 dBFS, RMS -6.0 dBFS, same as 1\n" +
                  stereo +
                  ": 16 Bits, 2 Channels, 8000 Hz, 100 Samples, Time 0:00.013\n"
                  "  1: peak 0.0 dBFS, RMS 0.0 dBFS, speaker FL\n"
                  "  2: peak -90.3 dBFS, RMS -110.3 dBFS, speaker FR\n" +
                  junk + ": Not a windows .WAV file !\n",
              text);
}

TEST_F(CInfoFiles, JsonObjectPerFileWithOddPathBytesKept)
{
    const std::string take = Take("take\xFF\\.wav");
    const std::string missing = (m_folder / "missing.wav").string();
    std::string text;
    EXPECT_EQ(1, Run({{take, missing}, true, true, true}, text));
    const size_t end = text.find('\n');
    ASSERT_NE(std::string::npos, end);
    const std::string first = text.substr(0, end);
    // the stray byte as \udcff, the backslash escaped
    EXPECT_NE(std::string::npos, first.find("take\\udcff\\\\.wav\""));
    EXPECT_EQ("{\"path\":" + DumpJsonLine(JsonBytes(missing)) + ",\"error\":\"No such file or directory\"}\n",
              text.substr(end + 1));
    // the rest read back by a JSON parser, the path through a stand-in-free copy
    std::string plain = first;
    // A lone surrogate is no valid Unicode, and the parser would refuse the whole object.
    plain.replace(plain.find("\\udcff"), 6, "X");
    const nlohmann::json object = nlohmann::json::parse(plain);
    EXPECT_EQ(24, object["bits"]);
    EXPECT_EQ(3, object["channel_count"]);
    EXPECT_EQ(48000, object["rate"]);
    EXPECT_EQ(1001, object["frames"]);
    EXPECT_EQ(1, object["format_tag"]);
    EXPECT_EQ((nlohmann::json{"bext", "iXML", "cue ", "LIST"}), object["chunks"]);
    const nlohmann::json& channels = object["channels"];
    // An assertion that ends the test, as the indexing below must not run past the array.
    ASSERT_EQ(3u, channels.size());
    EXPECT_EQ("Boom", channels[0]["track"]);
    EXPECT_EQ(-6.0, channels[0]["peak_dbfs"]);
    // JSON has no infinity, so the -inf of the text form is null here.
    EXPECT_TRUE(channels[1]["peak_dbfs"].is_null());
    EXPECT_EQ(true, channels[1]["silent"]);
    EXPECT_EQ(1, channels[2]["same_as"]);
    EXPECT_TRUE(channels[2]["track"].is_null());
}
