#pragma once
// One source file split in blocks: each block of frames is read from the data chunk once,
// every channel of it converted to double samples and on to 16-bit PCM through the same
// conversions the whole-file loader and writer use, and each output's part written. Memory
// stays a few hundred KB whatever the file's size; every output byte is what the
// whole-file load and save would give.
//
// Outputs are written under temporary names and renamed into place only after the whole
// source has been read, so a source that ends before its data chunk does leaves none of
// its outputs behind.
#include "SampleChannel.h"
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
};

class CSourceSplit
{
public:
    // Outputs open at once; a source with more channels is read once per group of them.
    static constexpr size_t kMaxOpenOutputs = 256;

    // Told before output k is opened (the step text); returns whether to write it.
    std::function<bool(size_t output)> onOpen;
    // Told after every block, with the source bytes read so far (the header included):
    // the place for the pause gate and the progress.
    std::function<void(uint64_t sourceBytesDone)> onBlock;
    // The RIFF size past which an output is RF64 (tests force it low).
    uint64_t classicLimit = kWavClassicLimit;

    // Writes outputs[k] from channel k of the opened source, one 16-bit mono file each at
    // the source's rate, carrying texts. Returns false when the source could not be read
    // to the end of its frames: then no output was written and every temporary file is
    // gone. Otherwise each output's `saved` says whether it was written. The blocks'
    // buffers are kept for the next source.
    bool Run(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, const SWavInfoTexts& texts);

private:
    bool PrepareCodeTable(const SWavLayout& layout);
    bool PrepareInt24(const SWavLayout& layout);
    bool EncodesPairs(const SWavLayout& layout) const;
    bool PrepareInt24Table(const SWavLayout& layout);
    bool CheckInt24Arithmetic(const SWavLayout& layout);
    // Channel k of the block just read as 16-bit PCM, in m_pcm; nullptr when it fails.
    const uint8_t* EncodeChannel(const CWavBlockReader& source, uint16_t channel);
    // Writes outputs first to first + count - 1 from one reading of the source; the
    // writers record their temporary files, so a process ended at once removes them.
    bool SplitGroup(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, size_t first, size_t count,
                    const SWavInfoTexts& texts, std::vector<CWavWriter>& writers);

    CSampleChannel m_samples;     // one channel of one block as doubles
    std::vector<uint8_t> m_pcm;   // the same as 16-bit PCM
    // For samples of at most 16 bits (8-bit, 16-bit, G.711): the output sample of every
    // stored code, worked out once through the conversions themselves.
    std::vector<uint16_t> m_codeTable;
    EWavEncoding m_tableEncoding = EWavEncoding::None;
    uint32_t m_codeBytes = 0;     // 1 or 2 while a table serves the source, else 0
    bool m_clampedCopy = false;   // the 16-bit table is each code itself, -32768 raised to -32767
    bool m_unsigned8Arithmetic = false;   // the 8-bit table is what Unsigned8Sample works out
    // For 24-bit samples, by their top 16 bits: the sample of the run's first code (low 16
    // bits) and the low byte from which the sample is one more (high 16 bits; 256: never).
    std::vector<uint32_t> m_int24Table;
    bool m_int24 = false;         // the 24-bit table serves the source
    // Mono and stereo 24-bit samples by arithmetic, once checked against the conversions.
    bool m_int24Checked = false;
    bool m_int24ArithmeticExact = false;
    bool m_int24Arithmetic = false;   // it serves the source
    bool m_pairEncoded = false;       // both channels of this stereo block are in m_pcm
};
