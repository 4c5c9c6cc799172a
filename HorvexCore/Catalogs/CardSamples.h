#pragma once

#include "Model/ScreenData.h"
#include "Platform/Date.h"

namespace horvex {

// The sample snapshot (`ScreenData::mock`) moved so that it was fetched at
// `at`: every hour, day and tide point keeps its distance from the fetch. The
// place gains its zone, "America/New_York". Previews, pictures and benchmarks
// of the cards then come out the same on every run.
ScreenData sampleScreenData(Date at);

} // namespace horvex
