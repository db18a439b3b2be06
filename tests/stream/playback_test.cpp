// Pictures of encoded streams reach the screen as their source PNGs, at the
// ticks their time codes give.
#include "stream_fixture.h"

namespace streamtest {
namespace {

using Playback = StreamTest;

TEST_F(Playback, FullScreen256ColourPicturesAppearAtTheirTimeCodes) {
    Image a = pattern(320, 200, 256, 1), b = pattern(320, 200, 256, 2);
    savePng("a.png", a);
    savePng("b.png", b);
    build(
        "screen width 320 height 200 depth 8\n"
        "picture a.png at 10\n"
        "picture b.png at 40\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    const auto *fa = frameAt(25);
    const auto *fb = frameAt(60);
    ASSERT_TRUE(fa && fb);
    EXPECT_TRUE(fa->pixels == render(a, 0, 0));
    EXPECT_TRUE(fb->pixels == render(b, 0, 0));
    // Each is shown first at the retrace after its tick.
    auto first = [&](const Rgb &want) {
        for (auto &f : host.frames)
            if (f.pixels == want) return f.at;
        return vpc::Nanos(-1);
    };
    vpc::Nanos ta = first(render(a, 0, 0)), tb = first(render(b, 0, 0));
    EXPECT_GE(ta, vpc::ticksToNanos(10));
    EXPECT_LT(ta, vpc::ticksToNanos(11) + vpc::kFramePeriod);
    EXPECT_GE(tb, vpc::ticksToNanos(40));
    EXPECT_LT(tb, vpc::ticksToNanos(41) + vpc::kFramePeriod);
    EXPECT_EQ(CurrentView->CurBuf, 1);  // the page on display when the stream ended
}

}  // namespace
}  // namespace streamtest
