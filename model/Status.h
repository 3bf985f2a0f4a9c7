#pragma once
// How reading a score, and converting it, ended.

// The program's own outcomes, and a system error number (errno) as it came, which the enum holds
// as its value (see SystemError). The numbers are the ones the program has always given; some
// equal a system error number, and nothing needs to tell those apart.
enum class Status : int {
    kOk = 0,
    kSaveFailed = 1,       // the MusicXML file could not be written
    kNotScore = 13,        // not a score, cut short, or a container the reader refuses
    kLogFailed = 31,       // the log could not be opened or written
    kUnknownVersion = 100, // a file format version the reader does not know
    kStaffFailed = 101,    // a staff could not be read
};

constexpr Status SystemError(int nErrno) {
    return static_cast<Status>(nErrno);
}
