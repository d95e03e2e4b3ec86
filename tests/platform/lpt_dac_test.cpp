// The converter on the printer port: the level that stands at each output sample's
// moment, and the chunks the host gets.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

TEST(PrinterPortDac, EachSampleTakesTheLevelStandingAtItsMoment) {
    TestHost host;
    PrinterPortDac dac(&host);
    EXPECT_EQ(dac.level(), 128);
    dac.write(200, audio_sample_time(3));  // samples 0 to 2 keep the level before
    dac.write(7, audio_sample_time(3));    // the same moment: no sample in between
    dac.sample_until(audio_sample_time(5) + 1);
    dac.deliver();
    EXPECT_EQ(host.audio_samples, (std::vector<std::uint8_t>{128, 128, 128, 7, 7, 7}));
    dac.deliver();  // nothing new: nothing handed over
    EXPECT_EQ(host.audio_samples.size(), 6u);
}

TEST(PrinterPortDac, FullChunksGoToTheHostWithoutWaitingForTheFrame) {
    TestHost host;
    PrinterPortDac dac(&host);
    dac.sample_until(audio_sample_time(PrinterPortDac::kChunk - 1));
    EXPECT_TRUE(host.audio_samples.empty());
    dac.sample_until(audio_sample_time(PrinterPortDac::kChunk));
    EXPECT_EQ(host.audio_samples.size(), PrinterPortDac::kChunk);
}

// Each sample at its own moment, i / 11,364 s exactly, across the turns of the
// second: a level written at a sample's moment reaches that sample, and one written a
// unit after it misses it and reaches the next. A moment a unit late fails the first,
// a unit early the second.
TEST(PrinterPortDac, SamplesFallAtTheirExactMomentsAcrossSeconds) {
    const std::uint64_t samples = 3 * kAudioRateHz + 5;
    for (const Time after : {Time{0}, Time{1}}) {
        TestHost host;
        PrinterPortDac dac(&host);
        for (std::uint64_t i = 0; i < samples; ++i) dac.write(static_cast<std::uint8_t>(i), audio_sample_time(i) + after);
        dac.sample_until(audio_sample_time(samples - 1) + 2);
        dac.deliver();
        ASSERT_EQ(host.audio_samples.size(), samples);
        for (std::uint64_t i = 0; i < samples; ++i) {
            // Written a unit after its moment, sample i holds the level before: for
            // sample 0, the one the converter idles at.
            const auto expected = static_cast<std::uint8_t>(after == 0 ? i : (i == 0 ? 128 : i - 1));
            ASSERT_EQ(host.audio_samples[i], expected) << "sample " << i << ", written " << after << " after";
        }
    }
}

class ConverterTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
    void run_for(Time duration) { machine.advance_to(machine.now() + duration); }
};

TEST_F(ConverterTest, ConverterLevelIsRecordedAtElevenThousandSamplesASecond) {
    run_for(kUnitsPerSecond / 100);
    io::out(0x378, 200);
    run_for(kUnitsPerSecond / 100);
    machine.finish();
    ASSERT_EQ(host.audio_samples.size(), 228u);  // 0.02 s at 11,364 Hz, rounded up
    EXPECT_EQ(host.audio_samples.front(), 128);  // before the first write
    EXPECT_EQ(host.audio_samples[113], 128);
    EXPECT_EQ(host.audio_samples[114], 200);     // first sample at or after 0.01 s
    EXPECT_EQ(host.audio_samples.back(), 200);
}

}  // namespace
