#pragma once
// The reading of one staff: CStaff's Load, LoadLyrics and LoadObjects, declared with the model
// (model/Staff.h), are defined in StaffReader.cpp: the staff's names and header record, its lyric
// lines, then its objects through the factory (ObjectFactory.h).

#include "model/Staff.h"
