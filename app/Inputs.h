#pragma once
// Which conversions a run makes: the accepted parameters, the scores found in folder arguments,
// and where each one's output and log go.

#include <string>
#include <vector>

struct Options;

struct BatchItem {
    std::string strInput; // as given, or the folder argument joined with the path under it
    std::string strBase;  // the output is strBase + "xml", the log strBase + "txt"
    // Lines that end this item before any conversion (a clash of outputs, an unreadable
    // folder); it then counts as failed, unless bSkipped.
    std::string strRefusal;
    // An argument with nothing to convert (a folder without -r, a folder without scores): its
    // line is said, and it counts as neither saved nor failed.
    bool bSkipped = false;
};

// True for names that end in ".nwc" in any letter case.
bool HasNwcEnding(const std::string& strName);

// The conversions of a run, in command-line order.
std::vector<BatchItem> CollectInputs(const Options& opts);
