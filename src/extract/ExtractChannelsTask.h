#pragma once
// The extraction job: a task procedure that splits every listed file into mono files in
// the sample format the source's options ask for (16-bit PCM by default), title + "_L.WAV" /
// "_R.WAV" for a stereo source, title + "_M.WAV" for a mono one and title + "_1.WAV" ..
// "_N.WAV" for more channels, in the destination folder, logging each file through the
// task runner.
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

// The destination test: 0 when the text can be used (empty, an existing entry, or one that
// does not exist, which the classic rule places in its folder part); otherwise the errno of
// the test (ENAMETOOLONG, EACCES, ELOOP, ENOTDIR ...), which the job reports as a failure of
// the whole run, with nothing split.
int TestDestFolder(const std::string& destination);

// The names of the outputs the job gives a source titled title with that many channels,
// in channel order (none for 0 channels).
std::vector<std::string> GetExtractOutputNames(const std::string& title, int channels);

// The outputs of a run never replace those of an earlier file of the same run (a/x.wav and
// b/x.wav, or x.wav and x.WAV): the later file fails. This tells a front before the run
// which files would: for each of sources, in run order, the index of the first earlier
// source that has an output of the same name, or -1. Each file's header gives its channel
// count; a file that cannot be read has no outputs. Every output of a run goes into one
// folder, so the names alone decide. With trackNames the names are those after the files'
// iXML tracks (GetTrackOutputNames).
std::vector<int> FindOutputClashes(const std::vector<std::string>& sources, bool trackNames = false);

// True when name is one the job may give an output of a source titled title: title +
// "_M.WAV", "_L.WAV", "_R.WAV", or "_" + a channel number + ".WAV" for three channels and
// more (the number's width depends on the channel count, which only the file knows).
bool IsExtractOutputName(const std::string& title, const std::string& name);

// The names (without folder) that --track-names gives the outputs of the source at path,
// read from its iXML track list as the job reads it; empty when it cannot be read as a WAV
// file.
std::vector<std::string> GetTrackOutputNames(const std::string& path);
