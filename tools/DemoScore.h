#pragma once
// The bundled demo score, "Morning Song": a short two-staff song built with the test score
// builder. The files under examples/ are this score, plain and compressed.

#include "ScoreBuilder.h"

namespace demo {

sb::Score MorningSong(); // in the 2.01 format

} // namespace demo
