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
    // folder); it then counts as failed.
    std::string strRefusal;
};

// True for names that end in ".nwc" in any letter case.
bool HasNwcEnding(const std::string& strName);

// The conversions of a run, in command-line order.
std::vector<BatchItem> CollectInputs(const Options& opts);
