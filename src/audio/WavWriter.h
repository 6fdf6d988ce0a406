#pragma once
// The WAV writer's bytes, and an output file written block by block.
//
// An output is the classic layout: the 44-byte header (format chunk of 16 bytes, tag 1
// for every bits value), the frames, a zero pad byte after odd data, then a LIST/INFO
// chunk holding the non-empty texts among INAM, ICOP, ICRD, IENG, ISFT and "fact", each
// padded with zeros to a multiple of 4, then whatever chunks the output carries besides
// (a recording's bext, iXML, cue and LIST/adtl), as the caller built them. Only when the RIFF size would not fit its 32 bits is the
// file RF64 instead: "RF64", a "ds64" chunk with the 64-bit sizes (riff, data, frame count,
// no table) before the same format chunk, and 0xFFFFFFFF in both 32-bit size fields.
// A format tag other than PCM (float, A-law, mu-law) has the 18-byte format chunk
// (cbSize 0) followed by a "fact" chunk with the frame count (0xFFFFFFFF past 32 bits,
// where ds64 holds it) before the data: a 58-byte header, or 94 bytes as RF64.
//
// CWavWriter writes one such file through a CAtomicFile: under a hidden temporary name in
// the destination's folder (".TITLE_L.WAV.part-..."), renamed into place only when it is
// complete, so nothing half-written ever stands under the output's name and an existing
// file of that name is replaced only by a complete output. The data are not forced to the
// disk before the rename (no fsync, which would cost a split its speed): a crash or a kill
// of the program leaves nothing half-written under the name, a power cut in the seconds
// after may.
// Operations return 1 on success and 0 on failure; none throws.

#include "AtomicFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The INFO texts, and the chunks written after the LIST chunk. The texts are written in
// the order INAM, ICOP, ICRD, IENG, ISFT, "fact"; an empty text is left out.
struct SWavInfoTexts
{
    std::string icop, icrd, ieng, isft, fact;
    std::string inam = {};
    // Whole chunks, each with its header and its pad byte, appended as they are.
    std::vector<uint8_t> chunks = {};
    // Bytes of further whole chunks that come after those, handed to Complete: an output
    // that carries a recording's large metadata need not hold it while its frames go out.
    uint64_t lateChunksSize = 0;
};

// What a writer's header describes.
struct SWavOutputFormat
{
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t rate = 44100;
    uint64_t frames = 0;
    uint16_t formatTag = 1;   // PCM; 3 float, 6 A-law, 7 mu-law (last: {channels, bits, rate, frames} stays)

    uint32_t BlockAlign() const { return (uint32_t(channels) * bits) / 8; }
    uint64_t DataSize() const { return uint64_t(BlockAlign()) * frames; }
};

// The RIFF size above which an output is written as RF64.
constexpr uint64_t kWavClassicLimit = 0xFFFFFFFF;

// The sizes of one output file; every byte count the writer needs, worked out once.
struct SWavOutputSizes
{
    bool rf64 = false;
    uint64_t headerSize = 0;    // 44, or 80 for RF64 (58 and 94 for tags other than PCM)
    uint64_t dataSize = 0;      // without the pad byte
    uint64_t trailerSize = 0;   // the pad byte, the LIST chunk and the chunks after it
    uint64_t riffSize = 0;      // the file size minus 8
    uint32_t listSize = 0;      // the LIST chunk's size field

    uint64_t FileSize() const { return riffSize + 8; }
};

// classicLimit: the largest RIFF size written as a classic file (tests force RF64 on
// small files with a smaller one).
SWavOutputSizes GetWavOutputSizes(const SWavOutputFormat& format, const SWavInfoTexts& texts,
                                  uint64_t classicLimit = kWavClassicLimit);
// Writes the header (sizes.headerSize bytes) at out.
void WriteWavHeader(uint8_t* out, const SWavOutputFormat& format, const SWavOutputSizes& sizes);
// Writes the pad byte (after odd data), the LIST chunk and texts.chunks (sizes.trailerSize
// bytes less texts.lateChunksSize) at out.
void WriteWavTrailer(uint8_t* out, const SWavInfoTexts& texts, const SWavOutputSizes& sizes);

class CWavWriter
{
public:
    CWavWriter() = default;
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;
    // An output that was not finished is discarded.
    virtual ~CWavWriter();

    // Creates the temporary file beside path, for format.frames frames, after removing
    // those of path's name that a process no longer running left; the header goes out with
    // the first frames that go out (a short output is then one write). Fails when the
    // folder cannot take the file; a disk too full for the header fails the WriteData or
    // the Complete that first writes. oneWrite: the caller hands every frame in one
    // WriteData, so the file goes out in one write, which finds its blocks as readily as a
    // reservation would: the call is saved (a batch of short files pays it per output).
    [[nodiscard]] int Open(const std::string& path, const SWavOutputFormat& format, const SWavInfoTexts& texts,
                           uint64_t classicLimit = kWavClassicLimit, bool oneWrite = false);
    // Appends frame bytes, in order. Writing more than the header announced fails. Runs of
    // fewer than kWriteBytes are gathered and go out together (a file of many channels gives
    // each output a few hundred bytes per block), so the system sees large writes whatever
    // the caller's pieces; a full disk may then show only at a later call or in Complete.
    [[nodiscard]] int WriteData(const uint8_t* bytes, uint64_t count);
    static constexpr uint64_t kWriteBytes = uint64_t(64) << 10;
    // Complete, then Commit.
    [[nodiscard]] int Finish();
    // Checks that every announced byte came, writes the trailer and closes the file, which
    // stays under its temporary name. On failure the temporary file is removed. The late
    // chunks (texts.lateChunksSize bytes at Open) go last; other sizes fail with EINVAL.
    int Complete(const std::vector<uint8_t>& lateChunks = {});
    // Renames a completed file over path. On failure the temporary file is removed and
    // path is left as it was.
    [[nodiscard]] int Commit();
    // Removes the temporary file of an output that was not committed; nothing when none.
    void Discard();
    // Makes Commit rename over path, in the same folder, instead of Open's path.
    void Retarget(const std::string& path) { m_file.Retarget(path); }

    bool IsOpen() const { return m_file.File().IsOpen(); }
    bool IsCompleted() const { return m_completed; }
    // The errno behind the last failure of Open, WriteData, Complete or Commit (EINVAL for
    // more or fewer bytes than announced); 0 after Open succeeds.
    int GetErrno() const { return m_errno; }
    const std::string& GetTempPath() const { return m_file.GetTempPath(); }
    // The output's device and inode ({0, 0} when unknown), the same before and after Commit.
    const CFile::SFileId& GetIdentity() const { return m_file.GetIdentity(); }
    const SWavOutputSizes& GetSizes() const { return m_sizes; }

private:
    // Outputs of at least this many bytes have their blocks reserved at Open.
    static constexpr uint64_t kReserveFrom = uint64_t(64) << 10;
    void Reserve();
    // Records the failure's errno and removes the temporary file; returns 0.
    int Fail(int error);
    // Writes the header if it still waits, the gathered frames, then count bytes, then the
    // trailer and the late chunks (when given) if asked.
    int WriteParts(const uint8_t* bytes, uint64_t count, bool withTrailer, const std::vector<uint8_t>* late = nullptr);

    CAtomicFile m_file;
    SWavOutputSizes m_sizes;
    // The header and the trailer wait to go out with the first and the last frames, so
    // that a short output takes a single write.
    uint8_t m_header[96];
    bool m_headerWritten = false;
    std::vector<uint8_t> m_trailer;
    bool m_trailerWritten = false;
    uint64_t m_lateSize = 0;          // the late chunks' bytes, which Complete takes
    std::vector<uint8_t> m_pending;   // frames gathered, fewer than kWriteBytes
    uint64_t m_written = 0;           // frame bytes written so far
    bool m_completed = false;         // closed with its trailer, waiting for Commit
    int m_errno = 0;
};
