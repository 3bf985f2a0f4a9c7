#pragma once
// reader/ turns a score file, plain or compressed, into the model, and writes the log of what it
// read. CNWCFile::Load (HeaderReader.cpp) takes an input stream (this file) and a log
// (LogFile.h); it reads the header and the score information, hands a compressed container to
// Container.h (its zlib stream walked first by ZlibWalk.h), and has each staff read itself
// (StaffReader.cpp): its strings (StringReader.h, in the character set of CharsetDecoder.h), its
// lyrics, and its objects through the factory (ObjectFactory.h), which lets each object read its
// record (ObjectLoad.cpp, with the version thresholds of RecordVersions.h) and write its log line
// (ObjectDump.cpp, NameTables.h). Limits.h and ModelBudget.h bound what a damaged or hostile file
// can make the reader take.
//
// Buffered, seekable input over one open file: the only way the reader touches the score bytes.
// Reads deliver exact byte counts (short only at the end of the data), so record readers can test
// every field for completeness without a system call per byte.

#include "model/Obj.h"

#include <wx/file.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class CCharsetDecoder;

class CInputStream {
public:
    // Strings are read in the system's default character set,
    CInputStream();
    // or in the one given, which must outlive the stream.
    explicit CInputStream(const CCharsetDecoder& decoder);
    ~CInputStream();
    CInputStream(const CInputStream&) = delete;
    CInputStream& operator=(const CInputStream&) = delete;

    // Opens a regular file for binary reading. A file that can't be opened is reported through
    // the library log, anything else (a FIFO, a device, a folder) on standard error, without
    // waiting for it; LastError() then tells why.
    bool Open(const wxString& strPath);
    int LastError() const { return m_nError; }
    // Takes over an already open descriptor (positioned anywhere; reading starts at its offset 0).
    void Attach(int fd);
    void Close();
    bool IsOpened() const { return m_file.IsOpened(); }

    // Reads up to n bytes; returns the count read: n, fewer at the end of the data, 0 at the end,
    // -1 on a read error.
    long Read(void* pBuf, size_t n);
    // One byte; false at the end of the data or on an error.
    bool ReadByte(uint8_t& bt) {
        if (m_nPos < m_nEnd) {
            bt = m_pBuf[m_nPos++];
            return true;
        }
        return ReadByteSlow(bt);
    }
    // Fixed-width little-endian fields: true only when every byte arrived. On a short read the
    // target keeps its value.
    bool ReadBytes(void* pBuf, size_t n) {
        if (m_nEnd - m_nPos >= n) {
            std::memcpy(pBuf, m_pBuf.get() + m_nPos, n);
            m_nPos += n;
            return true;
        }
        return ReadBytesSlow(pBuf, n);
    }
    // A NUL-terminated string that lies in the buffer with its NUL, without a copy: its bytes
    // (the NUL left out) and their count n, consumed with the NUL. Null, with nothing consumed,
    // when the NUL is not in the buffer yet.
    const uint8_t* ReadBufferedString(size_t& n) {
        const uint8_t* p = m_pBuf.get() + m_nPos;
        const uint8_t* pEnd = m_pBuf.get() + m_nEnd;
        const uint8_t* q = p;
        while (q < pEnd && *q != 0) ++q;
        if (q == pEnd) return nullptr;
        n = static_cast<size_t>(q - p);
        m_nPos += n + 1;
        return p;
    }
    bool ReadU8(uint8_t& v) { return ReadByte(v); }
    bool ReadI8(int8_t& v) {
        uint8_t b;
        if (!ReadByte(b)) return false;
        v = static_cast<int8_t>(b);
        return true;
    }
    bool ReadU16(uint16_t& v) {
        if (m_nEnd - m_nPos >= 2) {
            v = static_cast<uint16_t>(m_pBuf[m_nPos] | (m_pBuf[m_nPos + 1] << 8));
            m_nPos += 2;
            return true;
        }
        return ReadU16Slow(v);
    }
    bool ReadI16(int16_t& v) {
        uint16_t u;
        if (!ReadU16(u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }

    // The character set of the score's 8-bit strings. It travels with the bytes (as a locale with
    // a stream), so that every record reader that reads a string has it at hand.
    const CCharsetDecoder& Decoder() const { return *m_pDecoder; }

    // Room the string and record readers reuse from one read to the next, so that reading
    // allocates only what is kept. It belongs to the conversion (not to the thread, whose
    // storage would need a destructor registered, which fails when memory runs short).
    std::string& StringBytes() { return m_strBytes; }
    std::string& FlushedBytes() { return m_strFlushed; }
    // The members of the chords being read, a nested chord's above its own.
    std::vector<ObjPtr>& MemberStack() { return m_vecMembers; }

    int64_t Tell() const { return m_nBufStart + static_cast<int64_t>(m_nPos); }
    bool Seek(int64_t nPos);      // from the start of the file
    bool SeekCur(int64_t nDelta); // from the current position
    int64_t Length();

private:
    bool ReadByteSlow(uint8_t& bt);
    bool ReadBytesSlow(void* pBuf, size_t n);
    bool ReadU16Slow(uint16_t& v);
    long Fill();

    const CCharsetDecoder* m_pDecoder;
    wxFile m_file;
    std::unique_ptr<uint8_t[]> m_pBuf;
    size_t m_nPos = 0;       // next byte in the buffer
    size_t m_nEnd = 0;       // bytes valid in the buffer
    int64_t m_nBufStart = 0; // file offset of m_pBuf[0]
    bool m_bError = false;
    int m_nError = 0; // why Open failed
    std::string m_strBytes;
    std::string m_strFlushed;
    std::vector<ObjPtr> m_vecMembers;
};
