#pragma once
// The one-line progress bar of a run on a terminal, redrawn in place on standard error.

#include <chrono>
#include <cstddef>
#include <string>

class Progress {
public:
    // nTotal inputs; the rate counts from tStart, the start of the run.
    Progress(size_t nTotal, std::chrono::steady_clock::time_point tStart);
    // Writes lines of finished inputs above the bar, then the bar again.
    void Print(const std::string& strLines, size_t nDone, size_t nFailed);
    // Redraws the bar (at most a few times a second, unless bForce).
    void Draw(size_t nDone, size_t nFailed, bool bForce = false);
    // Replaces the bar with the summary line; it counts the saved scores with notes unless
    // nWithNotes is kNoNotes.
    static constexpr size_t kNoNotes = static_cast<size_t>(-1);
    void Finish(size_t nSaved, size_t nFailed, size_t nWithNotes = kNoNotes);

    // The bar's text for a terminal nColumns wide, after dSeconds.
    static std::string Line(size_t nDone, size_t nFailed, size_t nTotal, double dSeconds,
                            size_t nColumns);

private:
    void Clear();
    void Write(const std::string& str);

    size_t m_nTotal;
    size_t m_nShown = 0; // characters of the bar on screen
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};
