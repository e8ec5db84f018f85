// The directory and drive commands of CALVORIN, run headless: making, renaming and removing
// directories, the base directory, the 300-entry list, and changing drives.
#include <gtest/gtest.h>

#include "Fixture.h"

using namespace calvotest;

namespace {

}  // namespace
