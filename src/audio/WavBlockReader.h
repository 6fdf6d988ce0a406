#pragma once
// A WAV file's frames read block by block: the header chunks parsed once (ReadWavLayout),
// then runs of frames read from the data chunk with plain reads and converted one channel
// at a time (ConvertWavFrames). The whole-file loader and the extraction job's split both
// read through it, so a file gives the same doubles either way, and memory stays two
// blocks whatever the file's size: while the caller works on one block, a helper thread
// reads the next (for files of more than a few blocks), so that reading the source
// overlaps the work done with it.
//
// Operations return 1 on success and 0 on failure; none throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "File.h"
#include "HelperThread.h"
#include "WavError.h"
#include "WavMetadata.h"
#include "WavReader.h"

class CWavBlockReader
{
public:
    CWavBlockReader() = default;
    CWavBlockReader(const CWavBlockReader&) = delete;
    CWavBlockReader& operator=(const CWavBlockReader&) = delete;

    // A block holds as many frames as fit in this many bytes (at least one, at most
    // kMaxBlockFrames), so that its doubles stay within a few hundred KB too: the player's
    // and the summary's size. The split asks for larger blocks (SetBlockBytes).
    static constexpr uint64_t kBlockBytes = uint64_t(256) << 10;
    static constexpr uint32_t kMaxBlockFrames = 65536;
    // The most frames of a block of any size: one channel's doubles stay 2 MiB.
    static constexpr uint32_t kMaxBlockFramesAtAll = uint32_t(1) << 18;

    // Opens the file and parses its header chunks. On failure GetError says why
    // (OpenFailed and ReadFailed with the system's errno in GetErrno, or the parser's
    // reason); the layout's frames lie inside the file when it succeeds. With acceptCut, a
    // file whose data is shorter than its header says (Truncated) opens with the whole
    // frames it holds as the layout's frames, and GetStatedFrames keeps the header's count.
    // A reader may open one file after another: its block's memory serves them all.
    [[nodiscard]] int Open(const std::string& path, bool acceptCut = false);
    // Closes the file; the layout and the error stay as they were.
    void Close();
    const SWavLayout& GetLayout() const { return m_layout; }
    EWavError GetError() const { return m_error; }
    int GetErrno() const { return m_errno; }
    // Length of the file when it was opened.
    uint64_t GetFileSize() const { return m_fileSize; }
    // Reads the chunks that outputs carry from the open file (CWavMetadata::Read). On a
    // failure GetError says ReadFailed, with errno in GetErrno.
    [[nodiscard]] int ReadMetadata(CWavMetadata& metadata);
    // The frames the header states: the layout's frames, unless a cut file was accepted.
    uint64_t GetStatedFrames() const { return m_statedFrames; }
    bool IsCut() const { return m_statedFrames > m_layout.frames; }

    // The most frames one ReadBlock delivers.
    uint32_t GetBlockFrames() const { return m_blockFrames; }
    // Whether the open file is long enough to be read ahead: a file of a few blocks is
    // read before a thread would be of use (a batch of short files starts none).
    bool ReadsAhead() const { return m_layout.frames > 3 * uint64_t(m_blockFrames); }
    // Reads the next block of frames. Returns 1 with GetCount() frames (0 once every frame
    // has been read), or 0 when the file ends before its frames do or the system fails
    // (GetError ReadFailed, errno in GetErrno: EIO for a file that shrank).
    [[nodiscard]] int ReadBlock();
    // Goes back to the first frame.
    void Rewind();
    // Blocks of as many frames as fit in `bytes` (at least one, at most
    // kMaxBlockFramesAtAll) from now on, for this file and the next; goes back to the first
    // frame. Without it, blocks are kBlockBytes.
    void SetBlockBytes(uint64_t bytes);
    // How many times this process has begun reading a data chunk from its first frame:
    // a seam for tests to see how often a source is read.
    static uint64_t GetPassesBegun();
    uint32_t GetCount() const { return m_count; }
    // Frames read so far (the last block's included), and the file bytes up to there.
    uint64_t GetFramesDone() const { return m_done + m_count; }
    uint64_t GetBytesDone() const { return m_layout.dataOffset + GetFramesDone() * m_layout.frameStride; }
    // The frames of the block just read (GetCount() frames of the layout's stride), as
    // the file stores them but for a RIFX file's samples, which are turned little-endian.
    const uint8_t* GetBlockData() const { return m_block.data(); }
    // Converts channel `channel` of the block just read into out[0..GetCount()).
    [[nodiscard]] int ConvertBlock(uint16_t channel, double* out) const;

private:
    // Waits for a block being read ahead, and forgets it.
    void DropReadAhead();
    // Sizes the blocks of the open file, and starts the helper thread where it is of use.
    void PrepareBlocks();

    CFile m_file;
    SWavLayout m_layout;
    EWavError m_error = EWavError::None;
    int m_errno = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_statedFrames = 0;
    uint32_t m_blockFrames = 1;
    uint64_t m_blockBytes = kBlockBytes;
    uint32_t m_maxBlockFrames = kMaxBlockFrames;
    uint32_t m_count = 0;
    uint64_t m_done = 0;   // frames before the current block
    std::vector<uint8_t> m_block;
    std::vector<uint8_t> m_next;   // the block being read ahead
    bool m_nextStarted = false;    // a read into m_next was started and not yet taken
    uint64_t m_nextOffset = 0;     // where in the file it reads
    bool m_nextRead = false;       // its outcome, set on the helper thread
    int m_nextErrno = 0;
    // Last, so that it goes first: its thread is stopped while the file and buffers stand.
    std::unique_ptr<CHelperThread> m_readAhead;
};
