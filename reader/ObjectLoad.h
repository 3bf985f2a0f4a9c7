#pragma once
// The records of the staff objects: each object class's Load, declared with the model
// (model/Objects.h), is defined in ObjectLoad.cpp, every field of every file version, the
// versions' thresholds in RecordVersions.h.

#include "model/Objects.h"
