#pragma once
// The extraction job: a task procedure that splits every listed file into 16-bit PCM
// mono files, title + "_L.WAV" / "_R.WAV" for a stereo source and title + "_M.WAV" for
// a mono one, in the destination folder, logging each file through the task runner.
//
// Run it with runner.SetTaskProc(ExtractChannelsTask, source), where source is a
// CExtractSource* (a class that also derives from other bases must pass the
// CExtractSource pointer itself, not its own `this`).
#include "ExtractSource.h"
#include "TaskRunner.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The names the job gives the outputs of a source titled title with that many channels,
// in channel order: title_M.WAV; title_L.WAV and title_R.WAV; title_1.WAV .. title_N.WAV.
// Empty for no channels.
std::vector<std::string> ExtractOutputNames(const std::string& title, int channels);

// The size of a file in bytes as a 64-bit count; 0 when it cannot be opened for reading
// or is not a regular file.
uint64_t GetFileLength64(const std::string& path);
