// Barlines: the measure change, bar styles, repeats and volta endings.

#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <array>
#include <climits>

namespace {

// Barline style codes (bits 0 to 6 of btStyle; bit 7 forces a system break).
enum : int {
    kBarDouble = 1,
    kBarSectionOpen = 2,
    kBarSectionClose = 3,
    kBarLocalRepeatOpen = 4,
    kBarLocalRepeatClose = 5,
    kBarMasterRepeatOpen = 6,
    kBarMasterRepeatClose = 7,
};

// The closing barline by the staff's btEndingBar; code 2 and codes beyond the table add no style
// of their own.
struct EndingBarForm {
    const char* szStyle;
    bool bRepeat; // a backward repeat
};
constexpr std::array<EndingBarForm, 5> kEndingBars = {{
    {"light-heavy", false},
    {"light-heavy", true},
    {nullptr, false},
    {"light-light", false},
    {"none", false},
}};

void WriteEnding(XMLWriter& w, const char* szType, const wxString& strNumbers) {
    w.StartElement("ending");
    w.Attribute("type", szType);
    w.Attribute("number", strNumbers);
    w.EndElement();
}

void WriteRepeat(XMLWriter& w, const char* szDirection) {
    w.StartElement("repeat");
    w.Attribute("direction", szDirection);
    w.EndElement();
}

} // namespace

// measure/barline on the right of the measure that ends and on the left of the next one.
void XMLSaver::WriteBarline(XMLWriter& w, const CBarLineObj& bar, int& nMeasure,
                            bool bMeasureHasNotes, const ObjList& objs, size_t nFrom) {
    const int s = bar.btStyle & 0x7F;

    const bool bRepeatClose = s == kBarLocalRepeatClose || s == kBarMasterRepeatClose;
    // A double bar ends its measure, before whatever the next one starts with (a new key).
    const bool bRightStyle = bRepeatClose || s == kBarSectionClose || s == kBarDouble;
    // A fermata that found no note stands on the barline.
    if (bRightStyle || marks.bFermata) {
        w.StartElement("barline");
        w.Attribute("location", "right");
        if (bRightStyle)
            w.TextElement("bar-style", s == kBarDouble ? "light-light" : "light-heavy");
        if (marks.bFermata) WriteFermata(w);
        if (bRepeatClose && !strEnding.empty()) {
            WriteEnding(w, "stop", strEnding);
            strEnding.clear();
        }
        if (s == kBarLocalRepeatClose) {
            w.StartElement("repeat");
            w.Attribute("direction", "backward");
            // Twice is what a repeat means without a count.
            if (bar.btRepeatCount != 2) w.IntAttribute("times", bar.btRepeatCount);
            w.EndElement();
        } else if (s == kBarMasterRepeatClose) {
            WriteRepeat(w, "backward");
        }
        w.EndElement();
    }

    // A barline before any note of its measure opens no empty measure.
    if (bMeasureHasNotes) {
        w.EndElement();
        if (nMeasure < INT_MAX) ++nMeasure;
        pitch.ResetAlterations();
        w.StartElement("measure");
        w.IntAttribute("number", nMeasure);
    }
    // Bit 7: the score starts a new system here.
    if (bar.btStyle & 0x80) {
        w.StartElement("print");
        w.Attribute("new-system", "yes");
        w.EndElement();
    }

    wxString strNumbers;
    const bool bEnding = FindEnding(objs, nFrom, strNumbers);
    const bool bRepeatOpen = s == kBarLocalRepeatOpen || s == kBarMasterRepeatOpen;
    if (bEnding || bRepeatOpen || s == kBarSectionOpen) {
        w.StartElement("barline");
        w.Attribute("location", "left");
        if (s == kBarSectionOpen || bRepeatOpen) w.TextElement("bar-style", "heavy-light");
        if (bEnding) {
            // An ending still open is replaced without a stop.
            WriteEnding(w, "start", strNumbers);
            strEnding = strNumbers;
        }
        if (bRepeatOpen) WriteRepeat(w, "forward");
        w.EndElement();
    }
}

// The first ending object before the next barline, with its numbers as "1, 2".
bool XMLSaver::FindEnding(const ObjList& objs, size_t nFrom, wxString& strNumbers) {
    strNumbers.clear();
    for (size_t i = nFrom; i < objs.size(); ++i) {
        const CObj& obj = *objs[i];
        if (obj.nType == kObjBarLine) return false;
        if (obj.nType != kObjEnding) continue;
        const unsigned btEndings = static_cast<const CEndingObj&>(obj).btEndings;
        for (int k = 0; k < 8; ++k) {
            if (!((btEndings >> k) & 1)) continue;
            if (!strNumbers.empty()) strNumbers += L", ";
            strNumbers += static_cast<wchar_t>(L'1' + k);
        }
        return true;
    }
    return false;
}

// measure/barline closing the staff, which also stops an ending left open and takes a fermata
// still waiting.
void XMLSaver::WriteEndingBar(XMLWriter& w, const CStaff& staff) {
    const EndingBarForm form =
        staff.btEndingBar < kEndingBars.size() ? kEndingBars[staff.btEndingBar] : EndingBarForm{};
    const char* szStyle = form.szStyle;
    if (!szStyle && strEnding.empty() && !marks.bFermata) return;
    w.StartElement("barline");
    w.Attribute("location", "right");
    if (szStyle) w.TextElement("bar-style", szStyle);
    if (marks.bFermata) WriteFermata(w);
    if (!strEnding.empty()) {
        WriteEnding(w, "stop", strEnding);
        strEnding.clear();
    }
    if (form.bRepeat) WriteRepeat(w, "backward");
    w.EndElement();
}
