#pragma once
// The scores of the command-line suites: the smallest complete score, and a file that is none.

#include "ScoreBuilder.h"

#include <string>

namespace ts {

inline sb::Bytes SmallScore(const std::string& strTitle = "Song") {
    sb::Score s(sb::V200);
    s.Title(strTitle);
    s.AddStaff("Piano").Clef(0).Note(sb::Note::Quarter(0)).Bar();
    return s.Build();
}

inline sb::Bytes BrokenScore() {
    return {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'o', 'r', 'e'};
}

} // namespace ts
