#pragma once
// One source file split in blocks: each block of frames is read from the data chunk once,
// every channel of it encoded as the output's samples (CPcmEncoder), and each output's part
// written. Memory stays a few hundred KB whatever the file's size; every 16-bit output byte
// is what the whole-file load and save would give.
//
// Outputs are written under temporary names and renamed into place only after the whole
// source has been read, so a source that ends before its data chunk does leaves none of
// its outputs behind.
#include "ExtractOptions.h"
#include "PcmEncoder.h"
#include "WavBlockReader.h"
#include "WavWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SSplitOutput
{
    std::string path;     // where channel k's file goes
    bool wanted = true;   // false: not written at all (the caller refused the name)
    bool saved = false;   // set when the complete file stands under path
    int error = 0;        // when not saved: the errno the writer failed with (0: none known)
    uint64_t bytes = 0;   // when saved: the file's length
};

class CSourceSplit
{
public:
    // Outputs open at once; a source with more channels is read once per group of them.
    static constexpr size_t kMaxOpenOutputs = 256;
    // The group size for this process: the caller lowers it to what its descriptor limit
    // leaves room for, and where each output holds large carried chunks until its end is
    // written, to what memory should hold (at least 1).
    size_t maxOpenOutputs = kMaxOpenOutputs;

    // Told before output k is opened (the step text); returns whether to write it.
    std::function<bool(size_t output)> onOpen;
    // Told after every block, with the source bytes read so far (the header included):
    // the place for the pause gate and the progress.
    std::function<void(uint64_t sourceBytesDone)> onBlock;
    // Told as output k is opened, after onOpen, with the format it is written in and a copy
    // of the run's texts: adds what output k alone carries (its INAM, the chunks after its
    // LIST/INFO).
    std::function<void(size_t output, const SWavOutputFormat& format, SWavInfoTexts& texts)> onTexts;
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

    CPcmEncoder m_encoder;   // its buffers serve one source after another
};
