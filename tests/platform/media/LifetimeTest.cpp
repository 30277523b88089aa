// What a recording leaves behind once another replaces it or the graph goes: GStreamer objects
// watched by weak references, the threads of the process, the picture surface on its window.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "platform/media/VideoSurface.h"
#include "tests/platform/media/FinaliseWatch.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using namespace kestrova::media;
using kestrova::test::FinaliseWatch;
using kestrova::test::PlayerChain;
using kestrova::test::TestRecordings;

bool Cue(PlayerChain& chain, const std::filesystem::path& file) {
    if (FAILED(chain.Open(file))) return false;
    const std::uint64_t seen = chain.Frames();
    if (FAILED(chain.graph->StopWhenReady())) return false;
    return chain.WaitFrame(seen);
}

TEST(Lifetime, ReplacedSourceLeavesNoElementBehind) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(Cue(*chain, TestRecordings().plain));
    FinaliseWatch watch;
    GstBin* pipeline = GST_BIN(chain->graph->Pipeline());
    watch.WatchChildren(pipeline);
    ASSERT_TRUE(Cue(*chain, TestRecordings().moving));
    // The first recording's source (its file source, demuxer and the queue behind each of the
    // demuxer's two streams) and the sound decoder's chain, made anew for the type each
    // recording offers. Everything else of the chain is the same element again.
    EXPECT_EQ(watch.Factories(true),
              (std::vector<std::string>{"asfdemux", "audioconvert", "audioresample", "filesrc",
                                        "queue", "queue"}));
    EXPECT_EQ(watch.AliveOutside(pipeline), std::vector<std::string>{});
}

TEST(Lifetime, ReleasedGraphFinalisesItsPipelineAndEveryElement) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(Cue(*chain, TestRecordings().plain));
    const std::uint64_t seen = chain->Frames();
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    ASSERT_TRUE(chain->WaitFrame(seen));
    FinaliseWatch watch;
    GstElement* pipeline = chain->graph->Pipeline();
    watch.Watch(GST_OBJECT(pipeline));
    watch.WatchChildren(GST_BIN(pipeline));
    ASSERT_GT(watch.Factories(false).size(), 10u);
    chain.reset();
    EXPECT_TRUE(watch.Finalised(pipeline));
    EXPECT_EQ(watch.Factories(false), std::vector<std::string>{});
}

// The surface shows the sink's own buffer: the picture stays whole after the graph and its
// elements are gone, and the still image is a copy of the same pixels.
TEST(Lifetime, ShownPictureOutlivesItsGraph) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(Cue(*chain, TestRecordings().plain));
    const QImage shown = chain->windowless->Frames()->Current();
    QImage still;
    ASSERT_EQ(chain->windowless->GetCurrentImage(still), S_OK);
    chain.reset();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    EXPECT_EQ(shown, still);
    const kestrova::asfbuild::CompositeOptions defaults;
    const QPoint centres[] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const QColor got = shown.pixelColor(centres[q]);
        constexpr int kTolerance = 16;  // colour conversion of a lossy encoding
        EXPECT_NEAR(got.red(), defaults.colours[q].r, kTolerance);
        EXPECT_NEAR(got.green(), defaults.colours[q].g, kTolerance);
        EXPECT_NEAR(got.blue(), defaults.colours[q].b, kTolerance);
    }
}

// The malloc arenas of the process (one "<heap nr=" each in malloc_info).
int Arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
    std::free(text);
    return count;
}

// The video decoder's threads are made and ended with every recording. Were each new thread to
// take a malloc arena of its own, what it freed would stay there and the process would grow
// with every recording: the arenas in use after a few recordings serve all later ones.
TEST(Lifetime, ReopeningSpreadsNoMemoryOverNewArenas) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(Cue(*chain, TestRecordings().plain));
    ASSERT_TRUE(Cue(*chain, TestRecordings().moving));
    const int before = Arenas();
    ASSERT_GT(before, 0);
    // Each recording is also run a little, so that every decoder thread has decoded.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Cue(*chain, i % 2 == 0 ? TestRecordings().plain : TestRecordings().moving));
        chain->graph->Run();
        chain->WaitFrame(chain->Frames());
        chain->graph->Pause();
    }
    // A few, however many recordings and threads came and went.
    EXPECT_LE(Arenas(), 4);
}

TEST(Lifetime, RendererTakesItsSurfaceOffTheWindow) {
    kestrova::test::App();
    ASSERT_TRUE(InitialiseMedia());
    QWidget window;
    {
        const std::shared_ptr<VideoRenderer> renderer = VideoRenderer::Create("renderer");
        ASSERT_TRUE(renderer);
        ASSERT_EQ(renderer->SetRenderingMode(VMR9Mode_Windowless), S_OK);
        const auto control = renderer->WindowlessControl(renderer);
        ASSERT_EQ(control->SetVideoClippingWindow(&window), S_OK);
        EXPECT_EQ(window.findChildren<VideoSurface*>().size(), 1);
    }
    EXPECT_EQ(window.findChildren<VideoSurface*>().size(), 0);
}

}  // namespace
