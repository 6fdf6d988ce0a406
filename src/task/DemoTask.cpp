/*
 * Runs a dummy job of 1000 paced steps that publishes progress, polls for an abort and closes its
 * log with either an aborted or an ended line.
 */
#include "TaskRunner.h"

void DemoTaskProc(CTaskRunner* task, void*)
{
    task->SetLogFileName("TasksDone.LOG");
    task->SetLogOptions(1, 0, 500);
    task->LogTimeStamped("Job Started at %s\r\n");
    task->SetTaskName("Extract Left && Right Audio Channels");
    task->SetStepName("Left of Filename");
    task->ProgressPos = 0.0;
    task->ProgressMax = 999.0;   // step 999 is the last one, so it reads 100 %
    task->StartTiming();
    for (int i = 0; i <= 999; ++i) {
        task->ProgressPos = i;
        if (task->AbortRequested) {
            task->LogTimeStamped("*** Job Aborted at %s\r\n\r\n");
            return;
        }
        // Holds at 0, 100 and so on to 900: ten lines in a full run.
        if (i % 100 == 0)
            task->AppendLog("        Done One Step.\r\n");
        task->Sleep(10);
    }
    // Catches an abort requested after the last step's check, during its Sleep.
    if (task->AbortRequested)
        task->LogTimeStamped("*** Job Aborted at %s\r\n\r\n");
    else
        task->LogTimeStamped("Job Ended at %s\r\n\r\n");
}
