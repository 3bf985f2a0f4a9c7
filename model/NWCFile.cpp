/*
 * Constructor and destructor live here, where CStaff is complete for vecStaves.
 */
#include "model/NWCFile.h"

#include "model/Staff.h"

CNWCFile::CNWCFile() = default;

CNWCFile::~CNWCFile() = default;
