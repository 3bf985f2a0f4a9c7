// iconv for the WebAssembly build: the conversions into UTF-32LE that the score reader asks for,
// from the tables of the build machine's iconv (CharsetTables.h) and for UTF-8, so that the
// module knows the same names and reads the same characters as the command line. It stands in
// for the C library's own iconv, which is then not linked.

#include "CharsetTables.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

struct Converter {
    const CharsetTable* pTable; // nullptr: UTF-8
};

const CharsetTable* FindTable(const char* szName) {
    for (const CharsetTable* p = kCharsetTables; p->pNames; ++p)
        for (const char* const* pp = p->pNames; *pp; ++pp)
            if (strcasecmp(*pp, szName) == 0) return p;
    return nullptr;
}

// One character at p (n bytes there): its length, or 0 with errno EILSEQ or EINVAL (cut short).
size_t DecodeUtf8(const unsigned char* p, size_t n, uint32_t* pCode) {
    const unsigned c = p[0];
    size_t nLen;
    uint32_t nMin;
    if (c < 0x80) {
        *pCode = c;
        return 1;
    } else if (c >= 0xC2 && c < 0xE0) {
        nLen = 2, nMin = 0x80, *pCode = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
        nLen = 3, nMin = 0x800, *pCode = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
        nLen = 4, nMin = 0x10000, *pCode = c & 0x07;
    } else {
        errno = EILSEQ;
        return 0;
    }
    for (size_t i = 1; i < nLen; ++i) {
        if (i >= n) {
            errno = EINVAL;
            return 0;
        }
        if ((p[i] & 0xC0) != 0x80) {
            errno = EILSEQ;
            return 0;
        }
        *pCode = *pCode << 6 | (p[i] & 0x3F);
    }
    if (*pCode < nMin || *pCode > 0x10FFFF || (*pCode >= 0xD800 && *pCode < 0xE000)) {
        errno = EILSEQ;
        return 0;
    }
    return nLen;
}

// One character from the table: its length with one or two code points, or 0 as above.
size_t DecodeTable(const CharsetTable& table, const unsigned char* p, size_t n, uint32_t* pCodes,
                   int* pnCodes) {
    const uint32_t c = table.pSingle[p[0]];
    *pnCodes = 1;
    if (c != kTableLead) {
        if (c == kTableInvalid) {
            errno = EILSEQ;
            return 0;
        }
        pCodes[0] = c;
        return 1;
    }
    if (n < 2) {
        errno = EINVAL;
        return 0;
    }
    const uint16_t nRow = table.pRows[p[0]][p[1]];
    if (nRow == 0) {
        errno = EILSEQ;
        return 0;
    }
    if (nRow != 0xFFFF) {
        pCodes[0] = nRow;
        return 2;
    }
    const int nKey = p[0] << 8 | p[1];
    for (const WideEntry* w = table.pWide; w->nKey >= 0; ++w) {
        if (w->nKey != nKey) continue;
        *pnCodes = w->nCount;
        pCodes[0] = w->aCodes[0];
        pCodes[1] = w->aCodes[1];
        return 2;
    }
    errno = EILSEQ;
    return 0;
}

void PutUtf32(char* p, uint32_t c) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(c >> (8 * i));
}

} // namespace

extern "C" {

iconv_t iconv_open(const char* szTo, const char* szFrom) {
    const bool bUtf8 = strcasecmp(szFrom, "UTF-8") == 0 || strcasecmp(szFrom, "UTF8") == 0;
    // The C library's name of the C locale's set; the command line's C library calls it
    // ANSI_X3.4-1968.
    const CharsetTable* pTable =
        bUtf8 ? nullptr : FindTable(strcasecmp(szFrom, "ASCII") == 0 ? "ANSI_X3.4-1968" : szFrom);
    if (strcasecmp(szTo, "UTF-32LE") != 0 || (!bUtf8 && !pTable)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    Converter* pConv = new (std::nothrow) Converter{pTable};
    if (!pConv) {
        errno = ENOMEM;
        return reinterpret_cast<iconv_t>(-1);
    }
    return reinterpret_cast<iconv_t>(pConv);
}

size_t iconv(iconv_t cd, char** ppIn, size_t* pnIn, char** ppOut, size_t* pnOut) {
    // No set here keeps a state: a reset or a flush has nothing to do.
    if (!ppIn || !*ppIn) return 0;
    const CharsetTable* pTable = reinterpret_cast<Converter*>(cd)->pTable;
    while (*pnIn > 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(*ppIn);
        uint32_t aCodes[2];
        int nCodes = 1;
        const size_t nLen = pTable ? DecodeTable(*pTable, p, *pnIn, aCodes, &nCodes)
                                   : DecodeUtf8(p, *pnIn, &aCodes[0]);
        if (nLen == 0) return static_cast<size_t>(-1);
        if (*pnOut < 4u * static_cast<size_t>(nCodes)) {
            errno = E2BIG;
            return static_cast<size_t>(-1);
        }
        for (int i = 0; i < nCodes; ++i) {
            PutUtf32(*ppOut, aCodes[i]);
            *ppOut += 4;
            *pnOut -= 4;
        }
        *ppIn += nLen;
        *pnIn -= nLen;
    }
    return 0;
}

int iconv_close(iconv_t cd) {
    delete reinterpret_cast<Converter*>(cd);
    return 0;
}

} // extern "C"
