#pragma once
// Why one file of a batch failed, in words for a person: the reader's reason, or the
// system's own text for open, read and write failures ("No such file or directory").
#include "WavError.h"

#include <string>

// The reason behind a source that could not be read: the reader's error, or the system's
// text for its errno. When the reader left no reason, the system is asked where it can
// answer (the file cannot be opened, or is a folder); otherwise the reason is a plain one.
std::string LoadFailureReason(EWavError error, int errorNumber, const std::string& path);

// The reason behind a failed save, from the errno the failure left (0: none known).
std::string SaveFailureReason(int errorNumber);

// The reason for a channel count that is neither mono nor stereo.
std::string ChannelCountReason(int channels);
