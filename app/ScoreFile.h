#pragma once
// One input's bytes, read whole before its conversion, and the date of its last change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ScoreFile {
public:
    // Reads a regular file: 0, or the system's reason after its message. A FIFO, a device or a
    // folder is refused without waiting for it; bytes past kMaxInputBytes are not read.
    int Read(const std::string& strPath);
    const uint8_t* Bytes() const { return m_pBytes.get(); }
    size_t Size() const { return m_nSize; }
    // "YYYY-MM-DD": the last modification, in local time.
    const std::string& EncodingDate() const { return m_strDate; }
    // Gives the bytes back once the conversion no longer needs them.
    void Release() {
        m_pBytes.reset();
        m_nSize = 0;
    }

    // Far beyond any score: a compressed container past 1 GiB is refused as too large, and only
    // a string of a gigabyte could reach so far into a plain file.
    static constexpr size_t kMaxInputBytes = (size_t(1) << 30) + 7;

private:
    // Not cleared before it is read into: the file's bytes are all it ever holds.
    std::unique_ptr<uint8_t[]> m_pBytes;
    size_t m_nSize = 0;
    std::string m_strDate;
};
