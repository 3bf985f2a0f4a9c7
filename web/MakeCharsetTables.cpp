// Writes the character set tables of the WebAssembly build: what the build machine's iconv (the
// C library the command line runs on) makes of every byte and every pair of bytes, for each
// name --charset is documented to take, so that the module reads the scores' texts exactly as the
// command line does (Emscripten's own iconv knows fewer names and reads some code pages
// otherwise). Sets whose name reads the same table share it.
// Usage: make_charset_tables OUT.cpp NAME...

#include "CharsetTables.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The code points iconv gives for the bytes, or none when it refuses them; *pbIncomplete when
// they end in the middle of a character.
bool Convert(iconv_t cd, const std::string& strIn, std::vector<uint32_t>& vecOut,
             bool* pbIncomplete) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* pIn = const_cast<char*>(strIn.data());
    size_t nIn = strIn.size();
    char aOut[64];
    char* pOut = aOut;
    size_t nOut = sizeof aOut;
    const size_t nResult = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    *pbIncomplete = nResult == static_cast<size_t>(-1) && errno == EINVAL;
    // A character held back for a combining mark that might follow comes out with the flush.
    if (nResult != static_cast<size_t>(-1)) iconv(cd, nullptr, nullptr, &pOut, &nOut);
    vecOut.clear();
    if (nResult == static_cast<size_t>(-1)) return false;
    for (const char* p = aOut; p < pOut; p += 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(p);
        vecOut.push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    return true;
}

struct Table {
    std::vector<uint32_t> vecSingle; // 256: a code point, kTableInvalid or kTableLead
    // Per lead byte, 256 by the second byte: a code point; 0 refused, 0xFFFF in wide.
    std::map<int, std::vector<uint16_t>> rows;
    // lead << 8 | trail: what a row can't hold (a code point past 0xFFFE, two code points).
    std::map<int, std::vector<uint32_t>> wide;
    bool operator<(const Table& o) const {
        return std::tie(vecSingle, rows, wide) < std::tie(o.vecSingle, o.rows, o.wide);
    }
};

bool MakeTable(const std::string& strName, Table& table) {
    const iconv_t cd = iconv_open("UTF-32LE", strName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<uint32_t> vecOut;
    bool bIncomplete = false;
    table.vecSingle.assign(256, kTableInvalid);
    for (int b = 0; b < 256; ++b) {
        if (Convert(cd, std::string(1, static_cast<char>(b)), vecOut, &bIncomplete) &&
            vecOut.size() == 1) {
            table.vecSingle[b] = vecOut[0];
            continue;
        }
        if (!bIncomplete) continue;
        table.vecSingle[b] = kTableLead;
        std::vector<uint16_t>& row = table.rows[b];
        row.assign(256, 0);
        for (int t = 0; t < 256; ++t) {
            const std::string strPair{static_cast<char>(b), static_cast<char>(t)};
            if (!Convert(cd, strPair, vecOut, &bIncomplete) || vecOut.empty()) continue;
            if (vecOut.size() == 1 && vecOut[0] > 0 && vecOut[0] < 0xFFFF) {
                row[t] = static_cast<uint16_t>(vecOut[0]);
            } else if (vecOut.size() <= 2) {
                table.wide[b << 8 | t] = vecOut;
                row[t] = 0xFFFF;
            } else {
                // More characters from a pair: not a set these tables can hold.
                iconv_close(cd);
                return false;
            }
        }
    }
    iconv_close(cd);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_charset_tables OUT.cpp NAME...\n");
        return 2;
    }
    std::map<Table, std::vector<std::string>> tables;
    for (int i = 2; i < argc; ++i) {
        Table table;
        if (!MakeTable(argv[i], table)) {
            std::fprintf(stderr, "make_charset_tables: no table for %s\n", argv[i]);
            return 1;
        }
        tables[table].push_back(argv[i]);
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fprintf(f, "// Written by make_charset_tables from the build machine's iconv.\n"
                    "#include \"CharsetTables.h\"\n\nnamespace {\n");
    int n = 0;
    for (const auto& [table, names] : tables) {
        std::fprintf(f, "const char* const kNames%d[] = {", n);
        for (const std::string& str : names) std::fprintf(f, "\"%s\", ", str.c_str());
        std::fprintf(f, "nullptr};\nconst uint32_t kSingle%d[256] = {", n);
        for (uint32_t c : table.vecSingle) std::fprintf(f, "%uu,", c);
        std::fprintf(f, "};\n");
        for (const auto& [lead, row] : table.rows) {
            std::fprintf(f, "const uint16_t kRow%d_%d[256] = {", n, lead);
            for (uint16_t c : row) std::fprintf(f, "%u,", c);
            std::fprintf(f, "};\n");
        }
        std::fprintf(f, "const uint16_t* const kRows%d[256] = {", n);
        for (int b = 0; b < 256; ++b) {
            if (table.rows.count(b))
                std::fprintf(f, "kRow%d_%d,", n, b);
            else
                std::fprintf(f, "nullptr,");
        }
        std::fprintf(f, "};\nconst WideEntry kWide%d[] = {", n);
        for (const auto& [key, cps] : table.wide)
            std::fprintf(f, "{%d, %zu, {%uu, %uu}},", key, cps.size(), cps[0],
                         cps.size() > 1 ? cps[1] : 0u);
        std::fprintf(f, "{-1, 0, {0, 0}}};\n");
        ++n;
    }
    std::fprintf(f, "} // namespace\n\nconst CharsetTable kCharsetTables[] = {\n");
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "    {kNames%d, kSingle%d, kRows%d, kWide%d},\n", i, i, i, i);
    std::fprintf(f, "    {nullptr, nullptr, nullptr, nullptr},\n};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
