#pragma once
// The one WAV reader: a header parser that finds the format and the data of a RIFF, RIFX,
// RF64 or BW64 WAVE file through random-access reads of its header chunks only (never the
// audio), and the conversion of a run of frames of one channel to double samples. The
// whole-file loader (CWaveSound), the summary and a block-by-block splitter all stand on
// these two.
//
// What the parser accepts: "RIFF", "RIFX", "RF64" or "BW64" at 0 and "WAVE" at 8. A RIFX
// file is a RIFF file with every size, field and sample stored big-endian. Where the classic
// layout holds ("fmt " at 12 and "data" directly at 20 + fmtSize, no pad byte even after an
// odd size) the chunks are taken there and the format fields are read at 20..35 whatever
// fmtSize says. Otherwise the chunks are walked from byte 12 (ID, size, body, one pad byte
// after an odd body); every chunk but "ds64", "fmt " and "data" is skipped, and "fmt " must
// come before "data". The data size 0xFFFFFFFF is the "ds64" size in RF64/BW64 and "to the
// end of the file" otherwise (or when RF64 lacks a "ds64").
//
// PCM (tag 1, or the extensible PCM sub-format) of any size b from 1 to 64 bits: each sample
// sits left-justified in a container of c = ceil(b / 8) bytes and is read as the container's
// signed integer, low bits and all (8-bit containers unsigned around 128). Where b is not a
// multiple of 8, or is 40 or more, the block align must be channels * c exactly.
//
// The frame rules of every file: frames = data bytes / blockAlign (a partial frame is
// ignored); the conversions step channels * c bytes from frame to frame, channel k
// starting k * c bytes into the frame; those frames must lie inside the file.

#include <cstddef>
#include <cstdint>

#include "File.h"
#include "WavError.h"

// How the samples of a layout are stored and read (the double each becomes):
enum class EWavEncoding
{
    None,             // not readable: the layout fails with Unsupported
    Unsigned8,        // (b - 128) / 127
    Int16,            // v / 32767
    Int24,            // v / 8388607                     (format tag 1 only)
    Int32,            // v / 2147483647                  (format tag 1 only)
    Int40,            // v / (2^39 - 1)                  (format tag 1 only, likewise below)
    Int48,            // v / (2^47 - 1)
    Int56,            // v / (2^55 - 1)
    Int64,            // v / (2^63 - 1)
    Float32At32767,   // f / 32767: the classic reading of 32 bits for tags other than 1 and 3
    Float64At32767,   // d / 32767: 64 bits for every tag but 1 and 3
    Float32,          // f as it is                      (tag 3)
    Float64,          // d as it is                      (tag 3)
    ALaw,             // G.711 expanded to 16 bits, then / 32767   (tag 6, 8 bits)
    MuLaw,            // the same for tag 7
};

// Where a chunk that outputs may carry lies: its ID and its body as the file states it.
struct SWavChunkPlace
{
    char id[4] = {};
    uint64_t offset = 0;   // of its body
    uint32_t size = 0;     // of its body, without the pad byte
};

// What the header parser found. On failure `error` says why and the fields hold what was
// read before the failure (zero otherwise).
struct SWavLayout
{
    EWavError error = EWavError::NotWave;
    bool isRf64 = false;        // "RF64" or "BW64" at 0
    bool bigEndian = false;     // "RIFX" at 0: fields and samples are big-endian
    bool isCanonical = false;   // "RIFF", "WAVEfmt " at 8, fmtSize 16, "data" at 36
    bool hasChunks = false;     // both "fmt " and "data" were found (the fields below are valid)
    uint16_t formatTag = 0;     // the effective tag: an extensible file's sub-format
    EWavEncoding encoding = EWavEncoding::None;
    uint16_t channels = 0;
    uint32_t channelMask = 0;   // the extensible format's speaker positions; 0 when none is stated
    uint32_t rate = 0;
    uint32_t byteRate = 0;   // the bytes per second the format chunk states
    uint16_t blockAlign = 0;
    uint16_t formatBits = 0;    // the bits per sample as the format chunk states them
    uint16_t bits = 0;          // the container size: formatBits rounded up to whole bytes for
                                // PCM, formatBits otherwise; an extensible file's valid bits
                                // are ignored
    uint32_t frameStride = 0;   // (channels * bits) / 8: the conversions' step between frames
    uint64_t dataOffset = 0;    // file offset of the first data byte
    uint64_t dataBytes = 0;     // the data size, ds64 and 0xFFFFFFFF resolved, as the file states it
    uint64_t frames = 0;        // dataBytes / blockAlign (0 when blockAlign is 0)
    // The chunks stepped over before "data" that outputs may carry, in file order: the
    // first "bext", "iXML" and "cue ", and the first list of type "adtl" (RecordChunkPlace),
    // however many other chunks stand before them.
    static constexpr size_t kMaxChunkPlaces = 4;
    SWavChunkPlace chunks[kMaxChunkPlaces];
    size_t chunkCount = 0;
    uint64_t framesHeld = 0;   // the whole frames that lie inside the file: frames, or fewer
                               // when the data is cut short (Truncated)
};

// Whether outputs may carry a chunk of this ID: "bext", "iXML", "cue ", "LIST", and the
// lowercase "list" in which Zoom recorders keep their cue labels.
bool IsCarriedChunkId(const uint8_t* id);

// Random-access bytes for the parser: a memory image or an open file.
class CWavByteSource
{
public:
    virtual ~CWavByteSource() = default;
    // Length of the whole file in bytes.
    virtual uint64_t GetSize() const = 0;
    // Reads exactly count bytes at offset (inside GetSize()); 1 on success, 0 when the
    // system fails (errno says why).
    virtual int ReadAt(uint64_t offset, void* target, size_t count) = 0;
};

class CWavMemorySource : public CWavByteSource
{
public:
    CWavMemorySource(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
    uint64_t GetSize() const override { return m_size; }
    int ReadAt(uint64_t offset, void* target, size_t count) override;

private:
    const uint8_t* m_data;
    uint64_t m_size;
};

// Reads through an open file with positioned reads; the file's position is not used.
// The header chunks of nearly every file lie in its first few KB: the first read takes
// them in one call, and the parser's small reads inside them are served from memory. A
// small read outside those bytes takes the next few KB from its offset on, so a walk over
// many small chunks costs one system call per few KB, not one per chunk.
class CWavFileSource : public CWavByteSource
{
public:
    static constexpr size_t kHeadBytes = 4096;

    explicit CWavFileSource(CFile& file) : m_file(file), m_size(file.GetOpenLength()) {}
    uint64_t GetSize() const override { return m_size; }
    int ReadAt(uint64_t offset, void* target, size_t count) override;

private:
    // Reads the window at offset; false when the system fails (the window is then empty).
    bool Fill(uint64_t offset);

    CFile& m_file;
    uint64_t m_size;
    bool m_headRead = false;
    uint64_t m_headAt = 0;   // the file offset of m_head[0]
    size_t m_headSize = 0;   // bytes held in m_head (0 when its read failed)
    uint8_t m_head[kHeadBytes];
};

// Records in layout.chunks where the chunk whose header is `header` (8 bytes, its size
// `size` in the file's byte order already read) and whose body starts at `body` lies, when
// it is the first of its kind that outputs carry: "bext", "iXML", "cue ", or a list whose
// body begins with "adtl" ("LIST", or Zoom's "list", recorded as "LIST"; a list without
// that type, LIST/INFO say, is no kind of ours). Reads the list's type through source;
// returns 0 when that read fails (errno says why), 1 otherwise.
[[nodiscard]] int RecordChunkPlace(CWavByteSource& source, SWavLayout& layout, const uint8_t* header, uint64_t body,
                                   uint32_t size);
// Whether layout.chunks holds a place of every kind, so that no later chunk can add one.
inline bool HasEveryChunkPlace(const SWavLayout& layout) { return layout.chunkCount == SWavLayout::kMaxChunkPlaces; }

// Parses the header chunks. error is None for a file whose frames can be converted (or
// that has 0 channels, which loads as no channels); otherwise, in the order checked:
// ReadFailed (the source failed; errno says why), NotWave, NoFormat, NoData, Unsupported
// (blockAlign 0, then a format or bits with no encoding), BadBlockAlign (a blockAlign below
// frameStride, or other than channels * c for a PCM size that needs it exact), BadByteRate
// (for those sizes and RIFX files, a byte rate other than rate * blockAlign), Truncated
// (the frames do not lie inside the file; framesHeld says how many do).
[[nodiscard]] SWavLayout ReadWavLayout(CWavByteSource& source);

// Turns count frames as a RIFX file stores them (big-endian samples) into the little-endian
// frames that the conversions and the split read, in place: every sample's bytes reversed.
// Nothing to do for a RIFF file or 8-bit samples. The caller guarantees count * frameStride
// bytes at frames.
void ToLittleEndianFrames(const SWavLayout& layout, uint8_t* frames, uint64_t count);

// Converts count frames of channel `channel` into out[0..count). `frames` points at the
// first byte of the first frame to convert (frame 0 of the run, at dataOffset + k *
// frameStride in the file), with little-endian samples (ToLittleEndianFrames for a RIFX
// file); the caller guarantees count * frameStride bytes there and channel < channels.
// Returns 1, or 0 (nothing written) when the layout has no encoding. These are the very
// doubles the whole-file loader stores.
[[nodiscard]] int ConvertWavFrames(const SWavLayout& layout, const uint8_t* frames, uint32_t count, uint16_t channel,
                                   double* out);
