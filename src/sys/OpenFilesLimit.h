#pragma once
// The limit of open files, raised at start-up: the soft limit (often 1,024) goes up to the
// hard one, as many tools do, so that a source of many channels has every output open at
// once and is read a single time. Where the hard limit is low too, the split reads the
// source once per group of outputs that fits.

// Raises the soft limit of open files to the hard limit; nothing when that fails.
void RaiseOpenFilesLimit();
