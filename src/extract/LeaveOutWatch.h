#pragma once
// CLeaveOutWatch: the channels a run leaves out of one source, decided at the end of its
// one reading: silent ones (--skip-silent, or a peak below a level), and copies of a
// lower channel that is written (--dedupe). The outputs already wait under temporary
// names until the source is read, so a channel left out only has its temporary removed.
#include "ChannelWatch.h"
#include "ExtractOptions.h"
#include "SourceSplit.h"

#include <string>
#include <vector>

// A channel left out, and why.
struct SLeftOutChannel
{
    uint32_t channel = 0;   // from 1
    uint32_t sameAs = 0;    // the channel (from 1) it copies and which is written; 0: silent
};

class CLeaveOutWatch
{
public:
    // Prepares for one source; false when the options leave nothing out by what the
    // samples hold (there is then nothing to watch).
    bool Start(const SExtractOptions& options, const SWavLayout& layout);
    void Feed(const uint8_t* frames, uint32_t count) { m_watch.Feed(frames, count); }
    // Marks leftOut the outputs (output k: channel k) that are silent, or copies of a
    // lower output that stays; returns those, in channel order.
    std::vector<SLeftOutChannel> Decide(std::vector<SSplitOutput>& outputs) const;

private:
    bool IsSilent(const SChannelLevel& level) const;
    // The channels Decide leaves out of outputs by these levels.
    std::vector<SLeftOutChannel> Judge(const std::vector<SSplitOutput>& outputs,
                                       const std::vector<SChannelLevel>& levels) const;

    CChannelWatch m_watch;
    bool m_skipSilent = false;
    double m_silentBelowDb = 0.0;
    bool m_dedupe = false;
};

// The log's text for the channels left out: "5 (Silent), 7 (Same As 1)".
std::string DescribeLeftOut(const std::vector<SLeftOutChannel>& leftOut);
