#pragma once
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

struct SExtractOptions
{
    EOutputDepth depth = EOutputDepth::Pcm16;
    bool dither = false;       // TPDF dither wherever the output has fewer bits than the source
    bool metadata = true;      // carry bext, iXML, cue and LIST/adtl into every output
    bool trackNames = false;   // name outputs after their iXML track names
    bool partial = false;      // split the whole frames of a cut data chunk instead of refusing it
};
