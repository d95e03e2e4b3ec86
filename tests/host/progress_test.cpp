// The headless rendering's progress line: plain lines at each tenth in a log, one line
// rewritten in place on a terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "host/core/record/progress.hpp"

namespace {

// Splits text at each newline. getline yields no empty last part after a final newline, so a
// trailing newline adds no line. A '\r' stays inside its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// With 8531 frames, which is not a multiple of ten, the first line already reports 854 frames at
// 10%. Ten lines in all, the 100% line last, mean no tenth is written twice. Off a terminal no
// '\r' appears.
TEST(Progress, PlainLinesAtEachTenth) {
    std::ostringstream out;
    host::Progress progress(out, false, 8531);
    for (std::uint64_t frame = 0; frame <= 8531; ++frame) progress.frame(frame);
    progress.finish(8531);
    const auto written = lines(out.str());
    ASSERT_EQ(written.size(), 10u) << out.str();
    EXPECT_EQ(written.front(), "zekdemo: rendered 854 of 8531 frames (10%)");
    EXPECT_EQ(written.back(), "zekdemo: rendered 8531 of 8531 frames (100%)");
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
}

// Stopped after 250 of 1000 frames: lines at 10% and 20% come from the frames, and finish adds a
// third that reports 25%.
TEST(Progress, EndingEarlySaysWhereItEnded) {
    std::ostringstream out;
    host::Progress progress(out, false, 1000);
    for (std::uint64_t frame = 0; frame < 250; ++frame) progress.frame(frame);
    progress.finish(250);
    const auto written = lines(out.str());
    ASSERT_EQ(written.size(), 3u) << out.str();
    EXPECT_EQ(written.back(), "zekdemo: rendered 250 of 1000 frames (25%)");
}

// On a terminal each line begins with '\r' and overwrites the one before. interrupt clears the
// line with "\r\033[K" so the show's own text starts on a blank line. The next frame writes its
// line at once rather than at the next tenth, and finish ends with a newline.
TEST(Progress, OneLineRewrittenOnATerminal) {
    std::ostringstream out;
    host::Progress progress(out, true, 100);
    progress.frame(0);
    progress.interrupt();  // a line of the show's own follows
    progress.frame(1);     // written again at once
    progress.finish(100);
    const std::string text = out.str();
    EXPECT_EQ(text, "\rzekdemo: rendered 0 of 100 frames (0%)\r\033[K"
                    "\rzekdemo: rendered 1 of 100 frames (1%)"
                    "\rzekdemo: rendered 100 of 100 frames (100%)\n");
}

// A total of 0 is reported as 1, so the percentage never divides by zero.
TEST(Progress, ARunOfNoFramesDividesByNothing) {
    std::ostringstream out;
    host::Progress progress(out, false, 0);
    progress.frame(0);
    progress.finish(0);
    EXPECT_NE(out.str().find("rendered 0 of 1 frames"), std::string::npos) << out.str();
}

}  // namespace
