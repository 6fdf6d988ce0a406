// A recorder's metadata in every output: a polyphonic take (RIFF, BW64 and RF64, cue
// points before and after the audio) split with and without it, each carried chunk compared with
// the source's; sources without it split as before; chunks that cannot be carried as they
// are; outputs named after the tracks.
#include "ExtractTestKit.h"
#include "PolyTake.h"
#include "WavBlockReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kNamesXml = {"MixL", "MixR", "Boom &amp; Pole", "Lav1"};
const std::vector<std::string> kNames = {"MixL", "MixR", "Boom & Pole", "Lav1"};

// Splits source into the folder `dest` (made here) with options; the job must not fail.
void SplitInto(const CTempFolder& folder, const std::string& source, const std::string& dest,
               const SExtractOptions& options)
{
    fs::create_directories(folder.File(dest));
    CListSource list;
    list.paths = {folder.File(source)};
    list.dest = folder.File(dest) + "/";
    list.options = options;
    SExtractRun run;
    run.Run(list);
    EXPECT_TRUE(list.events.empty()) << "a file failed";
}

SExtractOptions Options(bool metadata, bool trackNames)
{
    SExtractOptions options;
    options.metadata = metadata;
    options.names = trackNames ? EOutputNames::Tracks : EOutputNames::Numbers;
    return options;
}

std::string Padded(const std::string& text) { return text + std::string((4 - text.size() % 4) % 4, '\0'); }

std::vector<std::string> IdsOf(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::vector<std::string> ids;
    for (const auto& chunk : chunks)
        ids.push_back(chunk.first);
    return ids;
}

std::string Many(const std::string& chunk)
{
    std::string chunks;
    for (int i = 0; i < 12; ++i)
        chunks += chunk;
    return chunks;
}

// Stereo 16-bit frames with the chunks given before and after the data chunk; oddData adds
// a partial frame's byte to the data chunk and leaves out its pad byte, as some writers do.
std::string StereoWith(const std::string& before, const std::string& after, bool oddData = false)
{
    const std::string fmt = Le(1, 2) + Le(2, 2) + Le(8000, 4) + Le(32000, 4) + Le(4, 2) + Le(16, 2);
    std::string data;
    for (int i = 0; i < 40; ++i)
        data += Le(uint32_t(i * 977), 2);
    const std::string dataChunk = oddData ? "data" + Le(data.size() + 1, 4) + data + "x" : Chunk("data", data);
    const std::string body = Chunk("fmt ", fmt) + before + dataChunk + after;
    return "RIFF" + Le(4 + body.size(), 4) + "WAVE" + body;
}

}   // namespace

TEST(CarriedMetadata, EachOutputCarriesItsShareOfThePolyTake)
{
    const SPolyTake take = MakePolyTake(kNamesXml);
    const struct
    {
        std::string form;
        bool cueAfterData;
    } layouts[] = {
        {"RIFF", false}, {"RIFF", true}, {"BW64", false}, {"BW64", true}, {"RF64", true},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.form + (layout.cueAfterData ? ", cue after data" : ""));
        CTempFolder folder;
        WriteFileBytes(folder.File("take.wav"), take.File(layout.form != "RIFF", layout.cueAfterData, layout.form));
        SplitInto(folder, "take.wav", "meta", Options(true, false));
        SplitInto(folder, "take.wav", "plain", Options(false, false));
        for (size_t k = 0; k < kNames.size(); ++k) {
            SCOPED_TRACE(k);
            const std::string name = "take_" + std::to_string(k + 1) + ".WAV";
            const std::string meta = ReadFileBytes(folder.File("meta/" + name));
            const std::string plain = ReadFileBytes(folder.File("plain/" + name));
            const auto chunks = ChunksOf(meta);
            const auto plainChunks = ChunksOf(plain);
            ASSERT_EQ((std::vector<std::string>{"fmt ", "data", "LIST"}), IdsOf(plainChunks));
            ASSERT_EQ((std::vector<std::string>{"fmt ", "data", "LIST", "bext", "iXML", "cue ", "LIST"}),
                      IdsOf(chunks));
            // the 44-byte header and the samples as without metadata, the RIFF size aside
            const size_t audioEnd = 44 + plainChunks[1].second.size();
            EXPECT_EQ(plain.substr(8, audioEnd - 8), meta.substr(8, audioEnd - 8));
            EXPECT_EQ(meta.size() - 8, GetLe(meta, 4, 4));
            // the track's name leads the INFO texts
            EXPECT_EQ("INFO" + Chunk("INAM", Padded(kNames[k])) + plainChunks[2].second.substr(4), chunks[2].second);
            // bext: the fixed fields as they were, one line added to the coding history
            EXPECT_EQ(take.bext.substr(0, 602), chunks[3].second.substr(0, 602));
            EXPECT_EQ("A=PCM,F=48000,W=24,M=poly,T=Recorder\r\nA=PCM,F=48000,W=16,M=mono,T=Duosplit\r\n",
                      chunks[3].second.substr(602));
            // iXML: the one track of this channel, now channel 1 of 1; the rest as it was
            const SPolyTrack own{take.tracks[k].channelIndex, 1, kNamesXml[k]};
            EXPECT_EQ(IxmlDocument({own}, 1) + std::string(2, '\0'), chunks[4].second);
            EXPECT_EQ(take.cue, chunks[5].second);
            EXPECT_EQ(take.adtl, chunks[6].second);
        }
    }
}

// Large carried chunks cost neither readings nor a multiple of the disk: the source is read
// once whatever the chunks (a megabyte of iXML for 64 channels; each of the four kinds near
// its 1 MiB limit), every output still gets its own track and every copy, and an output is
// its audio plus at most the allowance the README gives (4 MiB and 256 bytes of carried
// chunks beside its LIST/INFO texts).
TEST(CarriedMetadata, LargeChunksCostOneReadingAndABoundedAllowancePerOutput)
{
    constexpr size_t kLimit = size_t(1) << 20;
    constexpr uint64_t kAllowance = (uint64_t(4) << 20) + 256;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every kind near its limit" : "a megabyte of iXML");
        std::vector<std::string> names;
        for (int k = 0; k < (all ? 8 : 64); ++k)
            names.push_back("T" + std::to_string(k + 1));
        SPolyTake take = MakePolyTake(names);
        const std::string doc = IxmlDocument(take.tracks, int(names.size()));
        take.ixml = doc.substr(0, doc.rfind("</BWFXML>")) + std::string(kLimit - doc.size() - 1, ' ') + "</BWFXML>\n";
        if (all) {
            take.bext += std::string(kLimit - take.bext.size() - 8, 'h') + "\r\n";
            const uint32_t points = (kLimit - 4) / 24;
            take.cue = Le(points, 4);
            for (uint32_t p = 0; p < points; ++p)
                take.cue += Le(p + 1, 4) + Le(p, 4) + "data" + Le(0, 4) + Le(0, 4) + Le(p % 1001, 4);
            take.adtl = "adtl";
            while (take.adtl.size() + 20 <= kLimit)
                take.adtl += Chunk("labl", Le(take.adtl.size(), 4) + "label");
        }
        CTempFolder folder;
        WriteFileBytes(folder.File("take.wav"), take.File(false, false));
        const uint64_t passes = CWavBlockReader::GetPassesBegun();
        SplitInto(folder, "take.wav", "meta", Options(true, false));
        EXPECT_EQ(1u, CWavBlockReader::GetPassesBegun() - passes);
        SplitInto(folder, "take.wav", "plain", Options(false, false));
        for (size_t k = 0; k < names.size(); ++k) {
            SCOPED_TRACE(k);
            char name[32];
            std::snprintf(name, sizeof name, all ? "take_%zu.WAV" : "take_%02zu.WAV", k + 1);
            const std::string output = ReadFileBytes(folder.File("meta/" + std::string(name)));
            const std::string plain = ReadFileBytes(folder.File("plain/" + std::string(name)));
            const auto chunks = ChunksOf(output);
            ASSERT_EQ(7u, chunks.size());
            EXPECT_EQ(ChunksOf(plain)[1].second, chunks[1].second);   // every sample
            const SPolyTrack own{take.tracks[k].channelIndex, 1, take.tracks[k].nameXml};
            const std::string ownDoc = IxmlDocument({own}, 1);
            EXPECT_TRUE(ownDoc.substr(0, ownDoc.rfind("</BWFXML>")) ==
                        chunks[4].second.substr(0, ownDoc.rfind("</BWFXML>")));
            EXPECT_TRUE(take.cue == chunks[5].second);
            EXPECT_TRUE(take.adtl == chunks[6].second);
            const uint64_t info = 8 + chunks[2].second.size();   // LIST/INFO, its INAM included
            EXPECT_LE(output.size(), plain.size() + (info - (8 + ChunksOf(plain)[2].second.size())) + kAllowance);
        }
    }
}

// Only files that carry recorder metadata change: a plain file and one with LIST/INFO and
// JUNK chunks split to the same bytes with and without it.
TEST(CarriedMetadata, SourcesWithoutItSplitAsBefore)
{
    const std::string info = Chunk("LIST", "INFO" + Chunk("INAM", "Song"));
    const std::string sources[] = {
        StereoWith("", ""),
        StereoWith(info + Chunk("JUNK", std::string(28, '\0')), info),
    };
    for (const std::string& source : sources) {
        CTempFolder folder;
        WriteFileBytes(folder.File("s.wav"), source);
        SplitInto(folder, "s.wav", "meta", Options(true, false));
        SplitInto(folder, "s.wav", "plain", Options(false, false));
        for (const char* name : {"s_L.WAV", "s_R.WAV"}) {
            SCOPED_TRACE(name);
            const std::string plain = ReadFileBytes(folder.File(std::string("plain/") + name));
            EXPECT_EQ(3u, ChunksOf(plain).size());
            EXPECT_EQ(plain, ReadFileBytes(folder.File(std::string("meta/") + name)));
        }
    }
}

TEST(CarriedMetadata, ChunksThatCannotBeCarriedAsTheyAre)
{
    const std::string brokenXml = "<BWFXML><TRACK_LIST><TRACK><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>"
                                  "<NAME>A</NAME></TRACK></BWFXML>";
    const std::string bigXml = "<BWFXML>" + std::string((1 << 20) - 16, ' ') + "</BWFXML>";
    const std::string cue = Le(1, 4) + Le(1, 4) + Le(0, 4) + "data" + Le(0, 12);
    const struct
    {
        const char* what;
        std::string before, after;
        std::vector<std::string> carried;   // the IDs after the output's LIST/INFO
        bool oddData = false;
    } cases[] = {
        {"an iXML that does not parse is carried unchanged", Chunk("iXML", brokenXml), "", {"iXML"}},
        {"a bext shorter than its fixed fields is none", Chunk("bext", std::string(601, 'b')), "", {}},
        {"a chunk past 1 MiB is left out", Chunk("iXML", bigXml) + Chunk("cue ", cue), "", {"cue "}},
        {"a chunk running past the end is left out",
         "",
         Chunk("LIST", "adtl") + "cue " + Le(cue.size() + 2, 4) + cue,
         {"LIST"}},
        {"the source's LIST/INFO stays behind",
         Chunk("LIST", "INFO" + Chunk("INAM", "x")),
         Chunk("cue ", cue),
         {"cue "}},
        {"only the first of a kind counts", Chunk("cue ", cue), Chunk("cue ", cue + "more"), {"cue "}},
        {"no number of other chunks crowds one out",
         Many(Chunk("LIST", "INFO")) + Chunk("cue ", cue) + Many(Chunk("cue ", "x")),
         "",
         {"cue "}},
        {"junk after the data ends the walk", "", "\x01\x02\x03\x04\x05\x06\x07\x08" + Chunk("cue ", cue), {}},
        {"an odd data chunk's pad byte may be missing", "", Chunk("cue ", cue), {"cue "}, true},
        {"or be there", "", std::string(1, '\0') + Chunk("cue ", cue), {"cue "}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempFolder folder;
        WriteFileBytes(folder.File("s.wav"), StereoWith(c.before, c.after, c.oddData));
        SplitInto(folder, "s.wav", "out", Options(true, false));
        const auto chunks = ChunksOf(ReadFileBytes(folder.File("out/s_L.WAV")));
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(c.carried, IdsOf(std::vector<std::pair<std::string, std::string>>(chunks.begin() + 3, chunks.end())));
        EXPECT_EQ(std::string::npos, chunks[2].second.find("INAM"));
        // what is carried is carried whole
        if (!c.carried.empty() && chunks.size() > 3) {
            EXPECT_EQ(c.carried[0] == "iXML" ? brokenXml : c.carried[0] == "cue " ? cue : "adtl", chunks[3].second);
        }
    }
}

// With --track-names the files are named after the tracks as far as the rules allow
// (the rules themselves are OutputNamesTest's); without metadata they carry none of it.
TEST(CarriedMetadata, TrackNamesNameTheOutputsWithOrWithoutMetadata)
{
    const SPolyTake take = MakePolyTake({"MixL", "mixl", "Boom &amp; Pole", ""});
    for (bool metadata : {true, false}) {
        SCOPED_TRACE(metadata);
        CTempFolder folder;
        WriteFileBytes(folder.File("take.wav"), take.File(false, true));
        SplitInto(folder, "take.wav", "out", Options(metadata, true));
        const std::string names[] = {"take_MixL.WAV", "take_2.WAV", "take_Boom & Pole.WAV", "take_4.WAV"};
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::string bytes = ReadFileBytes(folder.File("out/" + name));
            EXPECT_EQ(metadata ? 7u : 3u, ChunksOf(bytes).size());
        }
        EXPECT_EQ(4, std::distance(fs::directory_iterator(folder.File("out")), fs::directory_iterator()));
    }
}

// Before a run a front can tell which files would clash by the names after their tracks.
TEST(CarriedMetadata, ClashesByTrackNames)
{
    CTempFolder folder;
    // one title in three folders
    const struct
    {
        const char* folder;
        std::vector<std::string> names;
    } takes[] = {
        {"a", {"MixL", "MixR"}},
        {"b", {"Boom", "Lav"}},
        {"c", {"Lav", "X"}},
    };
    std::vector<std::string> sources;
    for (const auto& take : takes) {
        fs::create_directories(folder.File(take.folder));
        sources.push_back(folder.File(std::string(take.folder) + "/take.wav"));
        WriteFileBytes(sources.back(), MakePolyTake(take.names).File(false, false));
    }
    EXPECT_EQ((std::vector<int>{-1, 0, 0}), FindOutputClashes(sources));
    EXPECT_EQ((std::vector<int>{-1, -1, 1}), FindOutputClashes(sources, true));
}

namespace {

// A list source that keeps the notes the job gives.
class CNotedSource : public CListSource
{
public:
    std::vector<std::string> notes;
    void OnFileNote(const std::string& path, const std::string& note) override { notes.push_back(path + ": " + note); }
};

std::string Repeated(const std::string& chunk, int times)
{
    std::string chunks;
    for (int i = 0; i < times; ++i)
        chunks += chunk;
    return chunks;
}

const std::string kCue = Le(1, 4) + Le(7, 4) + Le(0, 4) + "data" + Le(0, 8) + Le(3, 4);
const std::string kAdtl =
    "adtl" + Chunk("labl", Le(7, 4) + "slate") + Chunk("ltxt", Le(7, 4) + Le(9, 4) + "rgn " + Le(0, 8));

}   // namespace

// Every kind is found wherever it stands, however many chunks of other kinds (LIST/INFO,
// JUNK, unknown) stand before it, before or after the audio; Zoom's lowercase list is
// carried as LIST with its body unchanged.
TEST(CarriedMetadata, EveryKindIsFoundBehindAnyNumberOfOtherChunks)
{
    const std::string info = Chunk("LIST", "INFO" + Chunk("ISFT", "editor"));
    const std::string bext = BextFixed(48000);
    const std::string ixml = IxmlDocument({{1, 1, "Boom"}, {2, 2, "Lav"}}, 2);
    const std::string all = Chunk("bext", bext) + Chunk("iXML", ixml) + Chunk("cue ", kCue) + Chunk("LIST", kAdtl);
    const std::string others =
        Repeated(info, 6) + Repeated(Chunk("JUNK", std::string(6, '\0')), 70) + Repeated(Chunk("abcd", "x"), 10);
    const struct
    {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"all before the data, behind many others", others + all, ""},
        {"all after the data, behind many others", "", others + all},
        // past the first few KB, which the reader takes at once, and across its later reads
        {"before the data, behind 10 KB of chunks", Repeated(Chunk("JUNK", "jjj"), 850) + all, ""},
        {"after the data, behind 10 KB of chunks", "", Repeated(Chunk("JUNK", "jjj"), 850) + all},
        {"an adtl list after six INFO lists",
         Chunk("bext", bext) + Chunk("iXML", ixml) + Chunk("cue ", kCue) + Repeated(info, 6) + Chunk("LIST", kAdtl),
         ""},
        {"cue and iXML after 80 chunks past the data", Chunk("bext", bext) + Chunk("LIST", kAdtl),
         Repeated(Chunk("JUNK", "jj"), 80) + Chunk("cue ", kCue) + Chunk("iXML", ixml)},
        {"a lowercase list", Chunk("bext", bext) + Chunk("iXML", ixml), Chunk("cue ", kCue) + Chunk("list", kAdtl)},
        {"a lowercase list before the data",
         others + Chunk("bext", bext) + Chunk("iXML", ixml) + Chunk("cue ", kCue) + Chunk("list", "INFO") +
             Chunk("list", kAdtl),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempFolder folder;
        WriteFileBytes(folder.File("s.wav"), StereoWith(c.before, c.after));
        SplitInto(folder, "s.wav", "out", Options(true, false));
        const auto chunks = ChunksOf(ReadFileBytes(folder.File("out/s_R.WAV")));
        ASSERT_EQ((std::vector<std::string>{"fmt ", "data", "LIST", "bext", "iXML", "cue ", "LIST"}), IdsOf(chunks));
        EXPECT_EQ(bext, chunks[3].second.substr(0, 602));
        EXPECT_EQ(IxmlDocument({{2, 1, "Lav"}}, 1),
                  chunks[4].second.substr(0, chunks[4].second.find_last_not_of('\0') + 1));
        EXPECT_EQ(kCue, chunks[5].second);
        EXPECT_EQ(kAdtl, chunks[6].second);
    }
}

// A chunk whose structure does not fit its size is left out, never carried into outputs
// that readers complain about; the first of its kind counts, so no later one stands in
// for it. Stderr and the log say which and why.
TEST(CarriedMetadata, BrokenChunksAreLeftOutAndSaid)
{
    const std::string bigCount = Le(0xFFFFFFF0, 4) + kCue.substr(4);
    const struct
    {
        const char* what;
        std::string before, after;
        std::vector<std::string> carried;
        std::string note;   // empty: none
    } cases[] = {
        {"an empty cue", Chunk("cue ", ""), "", {}, "cue chunk left out: its point count does not fit its size"},
        {"a cue of one byte",
         Chunk("cue ", "\x01"),
         Chunk("LIST", kAdtl),
         {"LIST"},
         "cue chunk left out: its point count does not fit its size"},
        {"a cue of a huge count",
         "",
         Chunk("cue ", bigCount) + Chunk("cue ", kCue),
         {},
         "cue chunk left out: its point count does not fit its size"},
        {"a cue of one point too many",
         Chunk("cue ", Le(2, 4) + kCue.substr(4)),
         "",
         {},
         "cue chunk left out: its point count does not fit its size"},
        {"an adtl sub-chunk past the list",
         Chunk("LIST", "adtl" + Chunk("labl", Le(7, 4) + "slate").substr(0, 12)),
         Chunk("cue ", kCue),
         {"cue "},
         "LIST/adtl chunk left out: a sub-chunk runs past the list's end"},
        {"an adtl sub-chunk size past the list",
         Chunk("LIST", "adtl" + std::string("labl") + Le(0xFFFFFFF8, 4) + Le(7, 4)),
         "",
         {},
         "LIST/adtl chunk left out: a sub-chunk runs past the list's end"},
        {"a short bext",
         Chunk("bext", std::string(601, 'b')),
         Chunk("cue ", kCue),
         {"cue "},
         "bext chunk left out: it is shorter than its 602 fixed bytes"},
        {"a chunk running past the end",
         "",
         Chunk("LIST", kAdtl) + "cue " + Le(kCue.size() + 2, 4) + kCue,
         {"LIST"},
         "cue chunk left out: it runs past the end of the file"},
        // sound chunks: none said
        {"a cue without points, an adtl without labels",
         Chunk("cue ", Le(0, 4)),
         Chunk("LIST", "adtl"),
         {"cue ", "LIST"},
         ""},
        {"an odd last label whose pad byte lies past the list",
         Chunk("LIST", "adtl" + Chunk("labl", Le(7, 4) + "slate").substr(0, 17)),
         "",
         {"LIST"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempFolder folder;
        WriteFileBytes(folder.File("s.wav"), StereoWith(c.before, c.after));
        fs::create_directories(folder.File("out"));
        CNotedSource list;
        list.paths = {folder.File("s.wav")};
        list.dest = folder.File("out") + "/";
        SExtractRun run;
        const std::vector<std::string> log = run.Run(list);
        EXPECT_TRUE(list.events.empty());
        const auto chunks = ChunksOf(ReadFileBytes(folder.File("out/s_L.WAV")));
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(c.carried, IdsOf(std::vector<std::pair<std::string, std::string>>(chunks.begin() + 3, chunks.end())));
        const std::string line = "        Metadata Of " + folder.File("s.wav") + ": " + c.note;
        if (c.note.empty()) {
            EXPECT_TRUE(list.notes.empty());
            EXPECT_EQ(log.end(), std::find_if(log.begin(), log.end(), [](const std::string& l) {
                          return l.find("Metadata Of") != std::string::npos;
                      }));
        } else {
            EXPECT_EQ(std::vector<std::string>{folder.File("s.wav") + ": " + c.note}, list.notes);
            const auto processed = std::find(log.begin(), log.end(), "        Processed " + folder.File("s.wav"));
            ASSERT_NE(log.end(), processed);
            EXPECT_EQ(line, *(processed + 1));
        }
    }
}

namespace {

std::string Be(uint64_t value, int bytes)
{
    std::string le = Le(value, bytes);
    return std::string(le.rbegin(), le.rend());
}

std::string BeChunk(const std::string& id, const std::string& body)
{
    return id + Be(body.size(), 4) + body + (body.size() & 1 ? std::string(1, '\0') : std::string());
}

}   // namespace

// A RIFX file's cue points and labels are big-endian like the rest of it; the outputs are
// RIFF files, so they carry them little-endian, every number turned and nothing else.
TEST(CarriedMetadata, RifxCuePointsAndLabelsAreCarriedLittleEndian)
{
    const auto point = [](auto order, uint32_t id, uint32_t at) {
        return order(id, 4) + order(at, 4) + "data" + order(0, 4) + order(0, 4) + order(at, 4);
    };
    const auto cue = [&](auto order) { return order(2, 4) + point(order, 1, 5) + point(order, 2, 30); };
    const auto adtl = [](auto order, auto chunk) {
        return "adtl" + chunk("labl", order(1, 4) + "slate") +
            chunk("ltxt",
                  order(2, 4) + order(25, 4) + "rgn " + order(49, 2) + order(9, 2) + order(1, 2) + order(1252, 2) +
                      "txt") +
            chunk("note", order(2, 4) + "n");
    };
    const std::string fmt = Be(1, 2) + Be(2, 2) + Be(8000, 4) + Be(32000, 4) + Be(4, 2) + Be(16, 2);
    const std::string body = BeChunk("fmt ", fmt) + BeChunk("cue ", cue(Be)) +
        BeChunk("data", std::string(160, '\x01')) + BeChunk("LIST", adtl(Be, BeChunk));
    CTempFolder folder;
    WriteFileBytes(folder.File("x.wav"), "RIFX" + Be(4 + body.size(), 4) + "WAVE" + body);
    SplitInto(folder, "x.wav", "out", Options(true, false));
    const auto chunks = ChunksOf(ReadFileBytes(folder.File("out/x_L.WAV")));
    ASSERT_EQ((std::vector<std::string>{"fmt ", "data", "LIST", "cue ", "LIST"}), IdsOf(chunks));
    EXPECT_EQ(cue(Le), chunks[3].second);
    EXPECT_EQ(adtl(Le, Chunk), chunks[4].second);
}
