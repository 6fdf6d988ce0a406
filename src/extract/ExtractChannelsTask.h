#pragma once
// The extraction job: a task procedure that splits every listed file into 16-bit PCM
// mono files in the destination folder, one per channel: title + "_M.WAV" for a mono
// source, title + "_L.WAV" / "_R.WAV" for a stereo one, and title + "_1.WAV" up to
// title + "_N.WAV" (zero-padded to the width of N) for N channels, N of 3 or more. Each
// file is logged through the task runner.
//
// Run it with runner.SetTaskProc(ExtractChannelsTask, source), where source is a
// CExtractSource* (a class that also derives from other bases must pass the
// CExtractSource pointer itself, not its own `this`).
#include "ExtractSource.h"
#include "TaskRunner.h"

#include <cstdint>

// The credit text written into "ISFT" of every output.
extern const char* const kExtractCreditText;
// The software tag written as the "fact" text of every output.
extern const char* const kExtractSoftwareTag;

void ExtractChannelsTask(CTaskRunner* task, void* user);

// The destination text with a trailing '/' added when it names an existing folder
// without one; any other text as it is.
std::string NormaliseDestFolder(const std::string& destination);

// True when name is one the job may give an output of a source titled title: title +
// "_M.WAV", "_L.WAV", "_R.WAV", or "_" + a channel number + ".WAV" for three channels and
// more (the number's width depends on the channel count, which only the file knows).
bool IsExtractOutputName(const std::string& title, const std::string& name);
