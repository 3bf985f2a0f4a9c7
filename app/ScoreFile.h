#pragma once
// One input's bytes, read whole before its conversion, and the date of its last change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScoreFile {
public:
    // Reads a regular file: 0, or the system's reason after its message. A FIFO, a device or a
    // folder is refused without waiting for it; bytes past kMaxInputBytes are not read.
    int Read(const std::string& strPath);
    const uint8_t* Bytes() const { return m_vecBytes.data(); }
    size_t Size() const { return m_vecBytes.size(); }
    // "YYYY-MM-DD": the last modification, in local time.
    const std::string& EncodingDate() const { return m_strDate; }
    // Gives the bytes back once the conversion no longer needs them.
    void Release() { std::vector<uint8_t>().swap(m_vecBytes); }

    // Far beyond any score: a compressed container past 1 GiB is refused as too large, and only
    // a string of a gigabyte could reach so far into a plain file.
    static constexpr size_t kMaxInputBytes = (size_t(1) << 30) + 7;

private:
    std::vector<uint8_t> m_vecBytes;
    std::string m_strDate;
};
