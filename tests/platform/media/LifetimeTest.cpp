// What a recording leaves behind once another replaces it or the graph goes: GStreamer objects
// watched by weak references, the threads of the process, the picture surface on its window.
#include <gtest/gtest.h>

#include <QDir>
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

// Thread ids of the process now alive (Linux hands out new ids to new threads).
std::set<long> LiveThreads() {
    std::set<long> ids;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs);
    for (const QString& task : tasks) {
        bool number = false;
        const long id = task.toLong(&number);
        if (number) ids.insert(id);
    }
    return ids;
}

// Threads made and ended with every recording spread its allocations over new malloc arenas,
// whose freed memory stays with the process: the threads of one cued recording serve the next.
TEST(Lifetime, ReopeningStartsNoThreadsPerRecording) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(Cue(*chain, TestRecordings().plain));
    ASSERT_TRUE(Cue(*chain, TestRecordings().moving));
    const std::set<long> before = LiveThreads();
    std::set<long> started;
    constexpr int kOpens = 6;
    for (int i = 0; i < kOpens; ++i) {
        ASSERT_TRUE(Cue(*chain, i % 2 == 0 ? TestRecordings().plain : TestRecordings().moving));
        for (const long id : LiveThreads())
            if (before.count(id) == 0) started.insert(id);
    }
    EXPECT_LT(started.size(), static_cast<std::size_t>(kOpens));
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
