#include "reader/StringReader.h"

#include "reader/InputStream.h"

#include <wx/strconv.h>

#include <cstdint>
#include <string>

wxMBConv* g_pLyricConv = &wxConvLocal;

namespace {

bool IsWordEnd(uint8_t bt) {
    switch (bt) {
    case 0:
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return true;
    default: return false;
    }
}

wxString Decode(const std::string& strBytes, const wxMBConv& conv) {
    return wxString(strBytes.data(), conv, strBytes.size());
}

} // namespace

wxString ReadString(CInputStream& in) {
    std::string strBytes;
    uint8_t bt;
    while (in.ReadByte(bt) && bt != 0) strBytes.push_back(static_cast<char>(bt));
    if (strBytes.empty()) return wxString();
    wxString str = Decode(strBytes, *g_pLyricConv);
    // Bytes the chosen character set rejects still come through, read as Latin-1.
    if (str.empty()) str = Decode(strBytes, wxConvISO8859_1);
    return str;
}

wxString ReadWord(CInputStream& in) {
    std::string strBytes;
    uint8_t bt;
    while (in.ReadByte(bt) && !IsWordEnd(bt)) strBytes.push_back(static_cast<char>(bt));
    if (strBytes.empty()) return wxString();
    return Decode(strBytes, *g_pLyricConv);
}
