#pragma once
// The reading of a whole score file: CNWCFile::Load (the header, the score information, the page
// settings, the fonts, then each staff) and CFontInfo's Load and Dump, declared with the model
// (model/NWCFile.h), are defined in HeaderReader.cpp; a compressed container goes on in
// Container.cpp (CNWCFile::LoadCompressed).

#include "model/NWCFile.h"
