// A tool label holding a tab: stored as typed, and trimmed at either end when the profile is next
// read, as a profile value is.
#include <gtest/gtest.h>

#include "session_fixture.h"

namespace vantorix {
namespace {

TEST(ToolLabels, ATabIsStoredAsTypedAndTrimmedWhenTheProfileIsReadAgain) {
  EXPECT_SESSION_PASSES(R"(alias WORK C:\WORK
file C:\WORK\ORDERS.FSL
open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type "\tOrd\x01\t"
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view * ""
expect none dialog
expect caption ToolButton1 "\tOrd\x01\t"
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:ORDERS.FSL
expect wrote Toollabel1 "\tOrd\x01\t"
close-toolbar
open-toolbar
tab 4
expect caption ToolButton1 "Ord\x01"
)");
}

}  // namespace
}  // namespace vantorix
