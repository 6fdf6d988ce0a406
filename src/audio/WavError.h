#pragma once
// Why a WAV file failed to load. The loader's public result stays 1 or 0; this is the
// reason behind a 0, for the console's messages and for tests that must fail for the
// right cause.

enum class EWavError
{
    None,            // loaded
    OpenFailed,      // the system refused to open the file (see the saved errno)
    ReadFailed,      // the system failed while reading it (see the saved errno)
    NotWave,         // not a RIFF/RF64/BW64 WAVE file
    NoFormat,        // no usable "fmt " chunk before the data
    NoData,          // no "data" chunk
    Unsupported,     // format or bits not supported, or a block align of 0
    BadBlockAlign,   // a block align that does not fit the frame its channels and bits make
    BadByteRate,     // a byte rate other than rate * block align, where the format needs it
    Truncated,       // the data is shorter than its header says
    NoFrames,        // the data holds less than one whole frame
    TooLarge,        // more than the loader can hold
    NoMemory,        // memory ran out
};

// The reason as the console prints it ("not a RIFF/WAVE file", ...). For OpenFailed and
// ReadFailed, callers print the system's text for the saved errno instead.
const char* DescribeWavError(EWavError error);
