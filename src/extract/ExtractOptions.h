#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

// How a run writes its outputs, chosen per run by the front (the console's options, the
// desktop program's Output Options dialog). The defaults give the classic outputs: 16-bit
// PCM, rounded without dither, numbered names.

enum class EOutputDepth
{
    Pcm16,     // 16-bit PCM: the classic output
    Pcm24,     // 24-bit PCM
    Float32,   // 32-bit float, not clamped
    Same,      // the source channel's own samples, bytes unchanged
};

// How outputs are named (--names): numbered after their channels (the classic names),
// after the iXML track names, after the channel mask's speaker positions, or with the
// multi-mono suffixes Pro Tools assembles. A channel a scheme cannot name keeps its
// numbered name.
enum class EOutputNames
{
    Numbers,
    Tracks,
    Speakers,
    ProTools,
};

struct SExtractOptions
{
    EOutputDepth depth = EOutputDepth::Pcm16;
    bool dither = false;       // TPDF dither wherever the output has fewer bits than the source
    bool metadata = true;      // carry bext, iXML, cue and LIST/adtl into every output
    bool trackNames = false;   // the fronts' former switch for names == Tracks; the job reads names alone
    bool partial = false;      // split the whole frames of a cut data chunk instead of refusing it
    EOutputNames names = EOutputNames::Numbers;   // how outputs are named

    // Archive runs.
    bool skipExisting = false;   // a source all of whose outputs exist is skipped
    bool dryRun = false;         // plan only: nothing written, no log saved
    unsigned jobs = 1;           // sources split at once

    // Which channels are written.
    bool skipSilent = false;            // leave out silent channels
    double silentBelowDb = -INFINITY;   // with skipSilent: peak below this dBFS; -inf: digital silence
    bool dedupe = false;                // no output for a channel equal to a lower one
    std::vector<uint32_t> channels;     // 1-based channels to write; empty: every one
};
