#pragma once
// Runs the conversions of a command line: one after another, or several at once with each
// input's lines kept together and in input order, with a progress bar on a terminal.

#include "app/ConvertFile.h"

#include <cstddef>
#include <vector>

struct BatchItem;

struct BatchSettings {
    ConversionSettings conversion;
    bool bMakeFolders = false; // make the folders of the outputs (an output folder was given)
    size_t nJobs = 1;          // conversions at once, at least 1
    bool bProgress = false;    // draw the progress bar and the summary line (which counts the
                               // scores with notes when the conversions write notes)
};

// Returns the number of failed items.
size_t RunBatch(const std::vector<BatchItem>& vecItems, const BatchSettings& settings);
