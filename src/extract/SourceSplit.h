#pragma once
// One source file split in blocks: each block of frames is read from the data chunk once,
// every channel of it encoded as the output's samples (CPcmEncoder), and each output's part
// written; frames of many channels go planar first (CPlanarChannels), and every output's
// writes are at least 64 KiB (but its last). Memory stays a few MB whatever the file's size,
// plus at most 64 KiB an open output; every 16-bit output byte is what the whole-file load
// and save would give.
//
// Outputs are written under temporary names and renamed into place only after the whole
// source has been read, so a source that ends before its data chunk does leaves none of
// its outputs behind.
#include "ExtractOptions.h"
#include "HelperThread.h"
#include "PcmEncoder.h"
#include "PlanarChannels.h"
#include "WavBlockReader.h"
#include "WavWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SSplitOutput
{
    std::string path;       // where channel k's file goes
    bool wanted = true;     // false: not written at all (the caller refused the name)
    bool saved = false;     // set when the complete file stands under path
    bool leftOut = false;   // not written, and no failure: a channel not chosen, or (set by
                            // onRead) one found silent or a copy; its temporary file is removed
    int error = 0;          // when not saved: the errno the writer failed with (0: none known)
    uint64_t bytes = 0;     // when saved: the file's length
    CFile::SFileId id{0, 0};   // when saved: the file's identity ({0, 0} when unknown)
};

class CSourceSplit
{
public:
    // Outputs open at once: every channel a WAV file can have, so a source is read once
    // whenever the descriptors allow. Each open output holds at most 64 KiB of frames (the
    // carried chunks are made again at its end), so memory stays the blocks plus 64 KiB an
    // output.
    static constexpr size_t kMaxOpenOutputs = 65535;
    // The source's blocks: large enough that the system's calls and the hand-over to the
    // reader's helper thread cost little beside the bytes they move, small enough that the
    // two blocks and the encoder's buffers stay a few MB.
    static constexpr uint64_t kBlockBytes = uint64_t(1) << 20;
    // The group size for this process: the caller lowers it to what its descriptor limit
    // leaves room for (at least 1); a source with more channels is read once per group.
    size_t maxOpenOutputs = kMaxOpenOutputs;

    // Told before output k is opened (the step text); returns whether to write it.
    std::function<bool(size_t output)> onOpen;
    // Told after every block, with the source bytes read so far (the header included):
    // the place for the pause gate and the progress.
    std::function<void(uint64_t sourceBytesDone)> onBlock;
    // Told as output k is opened, after onOpen, with the format it is written in and a copy
    // of the run's texts: adds what output k alone carries (its INAM, the chunks after its
    // LIST/INFO). Told again, the same way, as output k's end is written: it must give
    // the same bytes both times.
    std::function<void(size_t output, const SWavOutputFormat& format, SWavInfoTexts& texts)> onTexts;
    // Told of the frames of every block of one reading of the source, as the reader holds
    // them: the place to watch the channels' codes.
    std::function<void(const uint8_t* frames, uint32_t count)> onFrames;
    // Told once the whole source is read, before any output is renamed into place: may
    // mark outputs leftOut, or give one another path in its folder.
    std::function<void(std::vector<SSplitOutput>& outputs)> onRead;
    // The RIFF size past which an output is RF64 (tests force it low).
    uint64_t classicLimit = kWavClassicLimit;
    // The outputs' sample format, and whether to dither where it holds fewer bits than
    // the source (CPcmEncoder).
    EOutputDepth depth = EOutputDepth::Pcm16;
    bool dither = false;

    // Writes outputs[k] from channel k of the opened source, one mono file each in the
    // sample format `depth` at the source's rate, carrying texts. Returns false when the source could not be read
    // to the end of its frames: then no output was written and every temporary file is
    // gone. Otherwise each output's `saved` says whether it was written. The blocks'
    // buffers are kept for the next source.
    bool Run(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, const SWavInfoTexts& texts);

private:
    // Writes outputs first to first + count - 1 from one reading of the source; the
    // writers record their temporary files, so a process ended at once removes them.
    bool SplitGroup(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, size_t first, size_t count,
                    const SWavInfoTexts& texts, std::vector<CWavWriter>& writers);
    // Appends output k's part of a block (frames samples); a failed write discards it.
    void WritePart(CWavWriter& writer, const uint8_t* samples, uint32_t frames);
    // Writes the planar rows gathered for outputs first to first + count - 1, and empties them.
    void WritePlanar(size_t first, size_t count, std::vector<CWavWriter>& writers);
    // Writes rows i to end - 1 of them (rows that are the outputs' samples already).
    void WriteRows(size_t first, size_t i, size_t end, std::vector<CWavWriter>& writers);
    // Writes output k's end: the chunks it carries, made again, then Complete.
    bool CompleteOutput(size_t k, const SWavOutputFormat& format, const SWavInfoTexts& texts, CWavWriter& writer);
    // The format every output of the source is written in.
    SWavOutputFormat OutputFormat(const SWavLayout& layout) const;

    bool m_framesTold = false;   // onFrames has had one whole reading
    CPcmEncoder m_encoder;       // its buffers serve one source after another
    CPlanarChannels m_planar;    // frames of many channels go through it
    // Writes half of many outputs' rows beside this thread: the system's work of filling
    // hundreds of files' pages is most of such a split's time, and files apart take it in
    // parallel. Null while no such split came, or when no thread could be had.
    std::unique_ptr<CHelperThread> m_rowWriter;
};
