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
// Seekable input over the bytes of one score file, held in memory: the only way the reader
// touches the score bytes. Reads deliver exact byte counts (short only at the end of the data), so
// record readers can test every field for completeness. The stream also carries what every record
// reader may need beside the bytes: the character set of the strings and the messages of the
// conversion.

#include "model/Obj.h"
#include "reader/Limits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CCharsetDecoder;
class CMessageLines;

class CInputStream {
public:
    // The bytes, the decoder and the messages must outlive the stream.
    CInputStream(const uint8_t* pData, size_t nSize, const CCharsetDecoder& decoder,
                 CMessageLines& messages)
        : m_pDecoder(&decoder), m_pMessages(&messages), m_pData(pData ? pData : kNoBytes),
          m_nSize(nSize), m_pBuf(m_pData), m_nEnd(nSize) {}
    CInputStream(const CInputStream&) = delete;
    CInputStream& operator=(const CInputStream&) = delete;

    // Reads up to n bytes; returns the count read: n, fewer at the end of the data, 0 at the end,
    // -1 on a read error.
    long Read(void* pBuf, size_t n);
    // One byte; false at the end of the data or on an error.
    bool ReadByte(uint8_t& bt) {
        if (m_nPos < m_nEnd) {
            bt = m_pBuf[m_nPos++];
            return true;
        }
        return false;
    }
    // Fixed-width little-endian fields: true only when every byte arrived. On a short read the
    // target keeps its value and the rest of the data is consumed.
    bool ReadBytes(void* pBuf, size_t n) {
        if (m_nEnd - m_nPos >= n) {
            std::memcpy(pBuf, m_pBuf + m_nPos, n);
            m_nPos += n;
            return true;
        }
        // A short read takes what is left, as a read of a file does.
        m_nPos = m_nEnd;
        return false;
    }
    // A NUL-terminated string that lies in the buffer with its NUL, without a copy: its bytes
    // (the NUL left out) and their count n, consumed with the NUL. Null, with nothing consumed,
    // when the NUL is not in the buffer yet.
    const uint8_t* ReadBufferedString(size_t& n) {
        const uint8_t* p = m_pBuf + m_nPos;
        const uint8_t* pEnd = m_pBuf + m_nEnd;
        const uint8_t* q = p;
        while (q < pEnd && *q != 0) ++q;
        if (q == pEnd) return nullptr;
        n = static_cast<size_t>(q - p);
        m_nPos += n + 1;
        return p;
    }
    // The next byte without taking it; false at the end of the data.
    bool PeekByte(uint8_t& bt) const {
        if (m_nPos >= m_nEnd) return false;
        bt = m_pBuf[m_nPos];
        return true;
    }
    // Takes the byte PeekByte has just shown: it is there, so nothing can come up short.
    void SkipPeekedByte() {
        if (m_nPos < m_nEnd) ++m_nPos;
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
        m_nPos = m_nEnd;
        return false;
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
    // Where the reasons and warnings of this conversion go.
    CMessageLines& Messages() const { return *m_pMessages; }
    // The bytes of the string being read (StringReader.cpp): one buffer per stream.
    std::string& StringBuffer() { return m_strString; }

    int64_t Tell() const { return m_nWindowStart + static_cast<int64_t>(m_nPos); }
    // From the start of the data. A position past its end is taken (as a file takes it): reads
    // there find nothing, and Tell() says where they were.
    bool Seek(int64_t nPos);
    // To n bytes after nFrom, a position Tell() gave. Only a position before the start fails a
    // seek, and this one never is: it cannot fail.
    void SeekAhead(int64_t nFrom, size_t n) { MoveTo(static_cast<uint64_t>(nFrom) + n); }
    int64_t Length() const { return static_cast<int64_t>(m_nSize); }
    // All of the data, for a reader that takes it whole (the compressed container).
    const uint8_t* Bytes() const { return m_pData; }
    // The bound on what a container in these bytes may inflate to (kMaxInflatedSize; tests
    // lower it, so that it can be reached without inflating hundreds of megabytes).
    int64_t MaxInflatedSize() const { return m_nMaxInflated; }
    void SetMaxInflatedSize(int64_t nBytes) { m_nMaxInflated = nBytes; }
    // The members of the chords being read, a nested chord's above its own: room that belongs
    // to the conversion, reused from one chord to the next.
    std::vector<ObjPtr>& MemberStack() { return m_vecMembers; }

private:
    void MoveTo(uint64_t nPos);

    // What an empty input points at: no pointer arithmetic or copy ever starts from null.
    static constexpr uint8_t kNoBytes[1] = {0};

    const CCharsetDecoder* m_pDecoder;
    CMessageLines* m_pMessages;
    const uint8_t* m_pData;
    size_t m_nSize;
    // What reads see: all of the data, or nothing past its end.
    const uint8_t* m_pBuf;
    size_t m_nPos = 0; // next byte in the window
    size_t m_nEnd;     // bytes of the window
    int64_t m_nWindowStart = 0;
    std::string m_strString;
    std::vector<ObjPtr> m_vecMembers;
    int64_t m_nMaxInflated = kMaxInflatedSize;
};
