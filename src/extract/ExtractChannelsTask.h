#pragma once
// The extraction job: a task procedure that splits every listed file into mono files in
// the sample format the source's options ask for (16-bit PCM by default), title + "_L.WAV" /
// "_R.WAV" for a stereo source, title + "_M.WAV" for a mono one and title + "_1.WAV" ..
// "_N.WAV" for more channels, in the destination folder, logging each file through the
// task runner. What each source writes comes from the run's plan (COutputPlan).
//
// Run it with runner.SetTaskProc(ExtractChannelsTask, source), where source is a
// CExtractSource* (a class that also derives from other bases must pass the
// CExtractSource pointer itself, not its own `this`).
#include "ExtractSource.h"
#include "OutputPlan.h"   // the destination rules and the names, which the fronts use too
#include "TaskRunner.h"

#include <cstdint>
#include <string>
#include <vector>

// The credit text written into "ISFT" of every output.
extern const char* const kExtractCreditText;
// The software tag written as the "fact" text of every output.
extern const char* const kExtractSoftwareTag;

void ExtractChannelsTask(CTaskRunner* task, void* user);
