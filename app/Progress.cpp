/*
 * Keeps one status line on standard error, redrawn in place, with finished messages printed above
 * it. Redrawing and wiping rely on m_nShown, the number of characters the line has on screen, so
 * whatever changes the line has to go through Draw or Clear. Printing wipes the line, writes the
 * messages and draws it again; finishing wipes it and leaves the totals instead. No lock is taken
 * here.
 */
#include "app/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr size_t kBar = 30; // characters between the brackets

size_t TerminalColumns() {
    struct winsize ws;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::string Duration(double dSeconds) {
    // Rounded to whole seconds: 59.6 gives 60, shown as "1:00".
    const long n = static_cast<long>(dSeconds + 0.5);
    char sz[32];
    if (n >= 3600)
        std::snprintf(sz, sizeof sz, "%ld:%02ld:%02ld", n / 3600, n / 60 % 60, n % 60);
    else
        std::snprintf(sz, sizeof sz, "%ld:%02ld", n / 60, n % 60);
    return sz;
}

} // namespace

Progress::Progress(size_t nTotal, std::chrono::steady_clock::time_point tStart)
    : m_nTotal(nTotal), m_start(tStart), m_lastDraw(std::chrono::steady_clock::now()) {}

// nDone must not exceed nTotal, as the subtractions are unsigned and would wrap. With 20 of 50
// files done in 10 seconds the rate is 2.0, the time left 30 / 2 = 15 seconds ("0:15"), and 30 *
// 20 / 50 = 12 of the bar's characters are full.
std::string Progress::Line(size_t nDone, size_t nFailed, size_t nTotal, double dSeconds,
                           size_t nColumns) {
    // A rate from the first few files of the first moments says nothing yet.
    const bool bRate = dSeconds > 0 && (dSeconds >= 1 || nDone >= 10);
    const double dRate = bRate ? nDone / dSeconds : 0;
    char szRate[32] = "--";
    if (bRate) std::snprintf(szRate, sizeof szRate, "%.1f", dRate);
    char szCounts[160];
    std::snprintf(szCounts, sizeof szCounts, " %zu/%zu, %zu failed, %s files/s, %s left", nDone,
                  nTotal, nFailed, szRate,
                  dRate > 0 ? Duration((nTotal - nDone) / dRate).c_str() : "--:--");
    std::string strCounts = szCounts;
    // The last column stays free: a line that fills it wraps on some terminals.
    const size_t nRoom = nColumns > 1 ? nColumns - 1 : 0;
    // Too narrow for the bar: the counts go alone, without their leading space, cut to the room.
    if (kBar + 2 + strCounts.size() > nRoom) return strCounts.substr(1, nRoom);
    const size_t nFull = nTotal ? kBar * nDone / nTotal : kBar;
    return "[" + std::string(nFull, '#') + std::string(kBar - nFull, '.') + "]" + strCounts;
}

void Progress::Write(const std::string& str) {
    std::fwrite(str.data(), 1, str.size(), stderr);
}

void Progress::Clear() {
    if (m_nShown == 0) return;
    Write("\r" + std::string(m_nShown, ' ') + "\r");
    m_nShown = 0;
}

void Progress::Draw(size_t nDone, size_t nFailed, bool bForce) {
    const auto now = std::chrono::steady_clock::now();
    if (!bForce && m_nShown > 0 && now - m_lastDraw < kRedrawEvery) return;
    m_lastDraw = now;
    const double dSeconds = std::chrono::duration<double>(now - m_start).count();
    const std::string strLine = Line(nDone, nFailed, m_nTotal, dSeconds, TerminalColumns());
    // Spaces cover what is left of a longer bar, without any terminal control sequence.
    const size_t nPad = m_nShown > strLine.size() ? m_nShown - strLine.size() : 0;
    Write("\r" + strLine + std::string(nPad, ' '));
    // Backspaces put the cursor back at the end of the text.
    if (nPad) Write(std::string(nPad, '\b'));
    m_nShown = strLine.size();
    std::fflush(stderr);
}

// strLines must end with a line break, or the redraw's carriage return would overwrite its last
// line.
void Progress::Print(const std::string& strLines, size_t nDone, size_t nFailed) {
    if (!strLines.empty()) {
        Clear();
        Write(strLines);
    }
    Draw(nDone, nFailed, !strLines.empty());
}

void Progress::Finish(size_t nSaved, size_t nFailed, size_t nWithNotes) {
    Clear();
    const std::string strNotes =
        nWithNotes == kNoNotes ? "" : " (" + std::to_string(nWithNotes) + " with notes)";
    Write(std::to_string(nSaved) + " saved" + strNotes + ", " + std::to_string(nFailed) +
          " failed\n");
    std::fflush(stderr);
}
