/*
 * Maps a load result to fixed English text through one stateless switch.
 */
#include "WavError.h"

// The text is a string literal: valid for the whole run, never to be freed.
const char* DescribeWavError(EWavError error)
{
    // With no default case, compilers can warn about an enumerator without a text.
    switch (error) {
    case EWavError::None: return "no error";
    case EWavError::OpenFailed: return "cannot open the file";
    case EWavError::ReadFailed: return "cannot read the file";
    case EWavError::NotWave: return "not a RIFF/WAVE file";
    case EWavError::NoFormat: return "no format chunk";
    case EWavError::NoData: return "no data chunk";
    case EWavError::Unsupported: return "format or bits not supported";
    case EWavError::BadBlockAlign: return "block align does not match the channels and bits";
    case EWavError::BadByteRate: return "byte rate does not match the rate and block align";
    case EWavError::Truncated: return "data shorter than its header";
    case EWavError::NoFrames: return "no whole frame of audio";
    case EWavError::TooLarge: return "file too large to load";
    case EWavError::NoMemory: return "out of memory";
    }
    // Reached by a value no case matches, such as a cast integer, so the result is never null.
    return "unknown error";
}
