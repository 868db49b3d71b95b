// Screenshot tests: a picture is compared with its reference PNG under tests/ref/, channel by
// channel with a small tolerance. A mismatch names the first differing pixel and writes
// <name>_err.png beside the test; KAVRI_UPDATE_REFERENCES=1 writes the references instead, to be
// reviewed in the diff.
#pragma once

#include "expect.h"
#include "imaging/picture.h"

#include <gtest/gtest.h>
#include <string>

namespace kavri::test {

constexpr int defaultChannelTolerance = scenario::defaultShotTolerance;

::testing::AssertionResult matchesReference(const sim::Picture& picture, const std::string& name,
                                            int tolerance = defaultChannelTolerance);

} // namespace kavri::test
