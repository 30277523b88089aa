// Filter discovery, pin connection and the player's graph construction with its start-up checks.
#include <unistd.h>

#include <QFile>

#include "frame/DriveCheck.h"
#include "platform/media/FilterRegistry.h"
#include "tests/support/PlayerFixture.h"

using namespace kestrova::media;

namespace kestrova::test {
namespace {

class GraphSetupTest : public PlayerTest {};

// The counter starts at 2 so that the later 0 shows the start-up cleared it; from a counter
// already at 0 the check would prove nothing.
TEST_F(GraphSetupTest, StartupBuildsTheGraphInOrderAndResetsTheRelaunchCounter) {
    SetRestartCount(2);
    MakePlayer();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(App().Terminated());
    EXPECT_EQ(GetRestartCount(), 0);
    int at = 0;
    for (const char* line :
         {"-----------------TPlayControl::IninGraph START----------",
          "1) DirectX Initialize --> Executed", "2) ffdshow Video Decoder Initialize --> Executed",
          "3) ffdshow AudioDecoder Initialize --> Executed",
          "4) DirectSoundRenderer Initialize --> Executed", "5) InfTee Initialize --> Executed",
          "6) AVI-Decompresser Initialize --> Executed", "7) Colour Initialize --> Executed",
          "8) VMR9 Initialize --> Executed", "9) IMediaEventEx Initialize --> Executed",
          "-----------------TPlayControl::IninGraph END----------"}) {
        // Each search begins at the previous hit, so a line logged earlier than its predecessor
        // does not count. The max below keeps a missed line from pulling the start backwards, and
        // the remaining lines are still checked against the last good position.
        const int found = LineIndex(line, at);
        EXPECT_GE(found, at) << line;
        at = std::max(at, found);
    }
    // The filters in their order, under their names; the pin test left no source behind.
    std::vector<QString> names;
    for (const FilterPtr& f : player->Media().Graph->Filters()) names.push_back(f->NameInGraph());
    EXPECT_EQ(names, (std::vector<QString>{"ffdshow Video Decoder", "ffdshow Audio Decoder",
                                           "DirectSound Audio Renderer", "Infinite Pin Tee Filter",
                                           "AVI Decompressor", "Colour space convertor",
                                           "Video Mixing Renderer 9"}));
    EXPECT_EQ(player->Media().SourceFilter, nullptr);
    // The decoder's input has to be free again once the graph is built, or the first real
    // recording would find it occupied.
    EXPECT_EQ(player->Media().VideoDecoder->FindPin("In", PINDIR_INPUT)->ConnectedTo(), nullptr);
}

// Registers, in place of the standard entry, one filter made by it that is already in another
// graph: creating it works, adding it to the player's graph does not.
void registerInOtherGraph(const QString& name) {
    // Static, so each graph made here lives until the program ends. The filter counts as taken
    // only while its graph exists; a local graph would be gone when the function returns.
    static std::vector<std::shared_ptr<FilterGraph>> keep;
    FilterRegistry& registry = FilterRegistry::Instance();
    // Created before the entry is replaced below, so this still runs the standard factory for the
    // name.
    FilterPtr made = registry.Create(name);
    keep.push_back(FilterGraph::Create());
    keep.back()->AddFilter(made, name);
    // The lambda holds the one filter and hands out the same instance at every call, never a fresh
    // one that could join the player's graph.
    registry.Register(name, [made] { return made; });
}

// For each filter of the table, start-up must end with exactly one box, whose number tells a
// filter that cannot be created from one that cannot be added. The tee, for example, gives 1005
// when its entry is removed and 1006 when its instance sits in another graph.
TEST_F(GraphSetupTest, EachMissingStandInEndsWithItsBox) {
    struct Case {
        QString name;
        bool addFails;  // false: not registered at all
        const char* number;
    };
    // The video renderer appears twice with numbers far apart: 0006 when it is not registered,
    // 1011 when it exists but is refused by the graph.
    const Case cases[] = {
        {kVideoRendererName, false, "0006"},
        {kTeeName, false, "1005"},
        {kTeeName, true, "1006"},
        {kAviDecompressorName, false, "1007"},
        {kAviDecompressorName, true, "1008"},
        {kColourConverterName, false, "1009"},
        {kColourConverterName, true, "1010"},
        {kVideoRendererName, true, "1011"},  // made, but it cannot join the graph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.number);
        FilterRegistry& registry = FilterRegistry::Instance();
        // Undoes what the previous case removed or replaced, so that one filter at a time is
        // broken.
        registry.Reset();
        // Has to follow the reset. The fakesink discards the sound, so no audio device is needed,
        // and sync makes it keep to the clock as a real output would.
        registry.Register(kSoundRendererName,
                          SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
        if (c.addFails)
            registerInOtherGraph(c.name);
        else
            registry.Remove(c.name);
        // Cleared for each case, so the count of one below covers this start alone.
        boxes.texts.clear();
        MakePlayer();
        ASSERT_EQ(boxes.texts.size(), 1U);
        // Only the end of the text is compared, since the number is what separates the cases.
        EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral("【ｴﾗｰ番号：") + c.number + "】"))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(App().Terminated());
        // These failures end the program at once; the relaunches tested further down for the video
        // decoder do not happen here.
        EXPECT_TRUE(launcher.starts.empty());
        // The player is released before the forms, and the next case starts with neither left
        // over.
        player.reset();
        App().DestroyForms();
    }
}

// Sound is optional at start-up: with both the audio decoder and the sound renderer unregistered
// there is no box, the program keeps running and the log reaches its END line.
TEST_F(GraphSetupTest, MissingSoundPartsOnlyLog) {
    FilterRegistry::Instance().Remove(kAudioDecoderName);
    FilterRegistry::Instance().Remove(kSoundRendererName);
    MakePlayer();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(App().Terminated());
    EXPECT_TRUE(HasLine("Filter is not registing : ffdshow Audio Decoder"));
    const int error = LineIndex("ffdshow Audio Decoder Initialize Error");
    EXPECT_GE(error, 0);
    // The "Executed" line of step 3 is written even after its error, so it marks that the step was
    // passed, not that it succeeded. The comparison fixes the order: error first, then "Executed".
    EXPECT_GT(LineIndex("3) ffdshow AudioDecoder Initialize --> Executed"), error);
    EXPECT_TRUE(HasLine("DirectSound Initialize Error"));
    // A renderer that was never created leaves two lines, one for the failed creation and one for
    // the failed adding.
    EXPECT_TRUE(HasLine("DirectSound Initialize Error (AddFilter)"));
    EXPECT_TRUE(HasLine("-----------------TPlayControl::IninGraph END----------"));
}

// A sound renderer that exists but cannot join the graph: the start-up logs it and keeps it, so
// every recording with sound then logs its failed link to the renderer.
TEST_F(GraphSetupTest, SoundRendererThatCannotBeAddedIsKeptAndItsLinkFailsPerRecording) {
    // Held for the whole test, because the renderer must still belong to this graph when the
    // player tries to add it.
    const std::shared_ptr<FilterGraph> elsewhere = FilterGraph::Create();
    const FilterPtr renderer = SoundRendererFactory({"fakesink", {{"sync", "true"}}})();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(elsewhere->AddFilter(renderer, kSoundRendererName), S_OK);
    FilterRegistry::Instance().Register(kSoundRendererName, [renderer] { return renderer; });
    MakePlayer();
    EXPECT_TRUE(HasLine("DirectSound Initialize Error (AddFilter)"));
    // This text is the beginning of the line found just above, so the check relies on HasLine
    // comparing whole lines. It shows that creating the renderer worked and only adding it failed.
    EXPECT_FALSE(HasLine("DirectSound Initialize Error"));
    EXPECT_TRUE(player->Media().SoundRenderer);
    player->PrepareMedia(Path(TestRecordings().plain));
    EXPECT_TRUE(
        HasLine("TPlayControl::RenderOutputPins ERROR:AudioDecoder to Render ConnectError [main]"));
}

TEST_F(GraphSetupTest, NoGraphManagerEndsWithTheExceptionBox) {
    // The factory returns an empty pointer, which stands for a graph manager that cannot be
    // created.
    TPlayControl::SetGraphFactory([] { return std::shared_ptr<FilterGraph>(); });
    MakePlayer();
    // Two boxes in this order: 0005 for the graph itself, then 0008 from the handling of the
    // exception. The second is compared by its beginning only, as the text after "ERROR: " is not
    // fixed here.
    ASSERT_EQ(boxes.texts.size(), 2U);
    EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral("【ｴﾗｰ番号：0005】")));
    EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral(
        "アプリ初期化に失敗しました。プログラムを終了します【ｴﾗｰ番号：0008】。ERROR: ")));
    EXPECT_TRUE(App().Terminated());
}

// Four starts in a row: three relaunches, then the box; the counter is back at 0.
TEST_F(GraphSetupTest, RefusingVideoDecoderRelaunchesThreeTimesThenShowsItsBox) {
    struct Case {
        const char* number;
        // Receives the program folder; the case that only removes a registry entry ignores it.
        std::function<void(const QString&)> breakIt;
    };
    const Case cases[] = {
        {"1003", [](const QString&) { FilterRegistry::Instance().Remove(kVideoDecoderName); }},
        {"1013",
         [](const QString& app) { QFile::remove(app + QStringLiteral("/FFDShow/DummyFile.ASF")); }},
        {"1013",
         [](const QString& app) {
             // The file stays in place but its content is no recording, and that gives the same
             // number 1013 as a missing file. The text is written out when the QFile is destroyed
             // at the end of the lambda.
             QFile file(app + QStringLiteral("/FFDShow/DummyFile.ASF"));
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write("damaged");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Broken once and left so for all four starts; a repair in between would let a start
        // succeed and reset the counter.
        c.breakIt(appPath);
        // Cleared once per case, unlike the boxes, which are cleared per start: the launches have
        // to add up to 1, 2 and 3 over the first three starts.
        launcher.starts.clear();
        for (int start = 1; start <= 4; ++start) {
            boxes.texts.clear();
            MakePlayer();
            EXPECT_TRUE(App().Terminated());
            if (start < 4) {
                EXPECT_EQ(launcher.starts.size(), static_cast<std::size_t>(start));
                EXPECT_TRUE(boxes.texts.empty());
                // The counter outlives the player. Start 1 finds 0 and leaves 1, start 3 finds 2
                // and leaves 3, and start 4 finds 3 and shows the box instead of launching again.
                EXPECT_EQ(GetRestartCount(), start);
            } else {
                EXPECT_EQ(launcher.starts.size(), 3U);
                ASSERT_EQ(boxes.texts.size(), 1U);
                EXPECT_EQ(
                    boxes.texts[0],
                    QStringLiteral("ビューワ初期化に失敗しました。【ｴﾗｰ番号：") + c.number + "】");
                // The reset also gives the next case its full three relaunches.
                EXPECT_EQ(GetRestartCount(), 0);
            }
            player.reset();
            App().DestroyForms();
        }
        FilterRegistry::Instance().Reset();
        FilterRegistry::Instance().Register(kSoundRendererName,
                                            SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
        // QFile::copy does not overwrite an existing file, so the old one has to go first;
        // otherwise the damaged file would stay.
        QFile::remove(appPath + QStringLiteral("/FFDShow/DummyFile.ASF"));
        QFile::copy(Path(TestRecordings().dummy),
                    appPath + QStringLiteral("/FFDShow/DummyFile.ASF"));
    }
}

TEST_F(GraphSetupTest, RegistrationToolOfTheProgramFolderRunsAndIsWaitedFor) {
    // The tests run as root, so the tool's turn comes; it leaves a mark only at its end.
    const QString tool = appPath + QStringLiteral("/FFDShowRegTool");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The mark is written after a one-second sleep, so a start-up that did not wait would return
    // before it exists. It goes to the tool's working directory, which must therefore be the
    // program folder for the check below to find it.
    script.write("#!/bin/sh\nsleep 1\necho done > \"$PWD/regtool.mark\"\n");
    // Closing writes the buffered script to disk before anything tries to run it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MakePlayer();
    EXPECT_TRUE(QFile::exists(appPath + QStringLiteral("/regtool.mark")));
    EXPECT_TRUE(boxes.texts.empty());
}

// Run by CTest under another user id (player_tests_as_user); skipped when run as root.
TEST_F(GraphSetupTest, RegistrationToolIsLeftAloneForAUserWhoIsNoAdministrator) {
    // The effective user id is what counts; for root the tool would run and the expectation below
    // would be wrong.
    if (::geteuid() == 0) GTEST_SKIP() << "runs as another user (CTest player_tests_as_user)";
    const QString tool = appPath + QStringLiteral("/FFDShowRegTool");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho done > \"$PWD/regtool.mark\"\n");
    script.close();
    // Reading and executing are open to other users too, so a missing mark is not explained by the
    // file's permissions.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadOther | QFile::ExeOther);
    MakePlayer();
    EXPECT_FALSE(QFile::exists(appPath + QStringLiteral("/regtool.mark")));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(App().Terminated());
    // Leaving the tool out is no error: start-up goes on to its last line without a box.
    EXPECT_TRUE(HasLine("-----------------TPlayControl::IninGraph END----------"));
}

TEST_F(GraphSetupTest, FilterNamesAreCaseSensitive) {
    MakePlayer();
    const auto graph = FilterGraph::Create();
    FilterPtr filter;
    // Differs from the registered name only in the case of "FFDShow", which is enough for it to be
    // refused, logged and leave the filter empty.
    EXPECT_FALSE(player->AddFilterFromFriendlyName(graph.get(), filter, "FFDShow Video Decoder"));
    EXPECT_EQ(filter, nullptr);
    EXPECT_TRUE(HasLine("Filter is not registing : FFDShow Video Decoder"));
    // Without a graph a registered name is found and nothing is made.
    EXPECT_TRUE(player->AddFilterFromFriendlyName(nullptr, filter, "ffdshow Video Decoder"));
    EXPECT_EQ(filter, nullptr);
    EXPECT_TRUE(player->AddFilterFromFriendlyName(graph.get(), filter, "ffdshow Video Decoder"));
    ASSERT_NE(filter, nullptr);
    // The friendly name is also the name the filter carries inside the graph.
    EXPECT_EQ(filter->NameInGraph(), QStringLiteral("ffdshow Video Decoder"));
}

// Runs ConnectFiltersByName through its results on a graph of its own: pins that are free, already
// joined, wrongly named, taken by another filter or of unfitting types, and finally a drive that
// is gone.
TEST_F(GraphSetupTest, ConnectionTable) {
    MakePlayer();
    const auto graph = FilterGraph::Create();
    FilterRegistry& registry = FilterRegistry::Instance();
    const auto add = [&](const QString& name) {
        FilterPtr f = registry.Create(name);
        graph->AddFilter(f, name);
        return f;
    };
    const FilterPtr decoder = add(kVideoDecoderName);
    const FilterPtr tee = add(kTeeName);
    const FilterPtr avi = add(kAviDecompressorName);
    const FilterPtr colour = add(kColourConverterName);
    FilterPtr source;
    ASSERT_EQ(graph->AddSourceFilter(Path(TestRecordings().plain), "ASF Reader", source), S_OK);

    struct Case {
        const char* name;
        MediaFilter* from;
        QString out;
        MediaFilter* to;
        QString in;
        HRESULT result;
        const char* line;  // error line expected, or none
    };
    // The order of the rows matters: the first makes the link between decoder and tee, and the
    // second asks for the same link again, which succeeds without a log line. The next two differ
    // from the real pin names only in case and give 01 for the output and 02 for the input; a null
    // filter gives 00 and E_POINTER.
    const Case cases[] = {
        {"free pins", decoder.get(), "Out", tee.get(), "Input", S_OK, nullptr},
        {"both connected", decoder.get(), "Out", tee.get(), "Input", S_OK, nullptr},
        {"output name case", decoder.get(), "out", avi.get(), "XForm In", E_FAIL,
         "ConnectFiltersByName ErrorCode：01"},
        {"input name case", tee.get(), "Output1", avi.get(), "xform in", E_FAIL,
         "ConnectFiltersByName ErrorCode：02"},
        {"missing filter", nullptr, "Out", tee.get(), "Input", E_POINTER,
         "ConnectFiltersByName ErrorCode：00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps the lines of earlier rows, so the search starts at its present length. For
        // rows without an error line the length itself must not change.
        const std::size_t before = Lines().size();
        EXPECT_EQ(ConnectFiltersByName(graph.get(), c.from, c.out, c.to, c.in, nullptr), c.result);
        if (c.line != nullptr)
            EXPECT_GE(LineIndex(c.line, static_cast<int>(before)), 0);
        else
            EXPECT_EQ(Lines().size(), before);
    }
    // The three failing rows must have left the link of the first row intact.
    MediaPin* teeIn = tee->FindPin("Input", PINDIR_INPUT);
    EXPECT_EQ(teeIn->ConnectedTo(), decoder->FindPin("Out", PINDIR_OUTPUT));

    // An input pin connected elsewhere is freed first, then joined to the free output.
    ASSERT_EQ(
        ConnectFiltersByName(graph.get(), tee.get(), "Output1", avi.get(), "XForm In", nullptr),
        S_OK);
    // The first tee's only named input is held by the decoder, so a second tee supplies an input
    // that can change hands.
    FilterPtr secondTee = add(QStringLiteral("Infinite Pin Tee Filter"));
    ASSERT_NE(secondTee, nullptr);
    ASSERT_EQ(ConnectFiltersByName(graph.get(), colour.get(), "XForm Out", secondTee.get(), "Input",
                                   nullptr),
              S_OK);
    // The input is still held by the colour converter here; the call has to take it away before it
    // can join it to the decompressor.
    EXPECT_EQ(ConnectFiltersByName(graph.get(), avi.get(), "XForm Out", secondTee.get(), "Input",
                                   nullptr),
              S_OK);
    EXPECT_EQ(secondTee->FindPin("Input", PINDIR_INPUT)->ConnectedTo(),
              avi->FindPin("XForm Out", PINDIR_OUTPUT));
    // Freeing clears both ends, so the former partner's output is available again.
    EXPECT_EQ(colour->FindPin("XForm Out", PINDIR_OUTPUT)->ConnectedTo(), nullptr);
    // Sound cannot feed the video decoder: one error line, then
    // the media types of each pin, output first, three lines each, numbered from 1.
    const int before = static_cast<int>(Lines().size());
    // Any failing HRESULT is negative; the exact code is left open, as it comes from the refused
    // connection.
    EXPECT_LT(ConnectFiltersByName(graph.get(), source.get(), "Raw Audio 1", decoder.get(), "In",
                                   nullptr),
              0);
    const int failure = LineIndex(
        "ConnectFiltersByName ErrorCode：05。[Raw Audio 1] and [In] connect failure.", before);
    ASSERT_GE(failure, 0);
    const std::vector<std::string> lines = Lines();
    // Three lines after the failure are read below. With the failure at index 40, for example,
    // index 43 must exist, so at least 44 lines are needed.
    ASSERT_GT(lines.size(), static_cast<std::size_t>(failure + 3));
    EXPECT_NE(lines[failure + 1].find("TEST：Output pin type [1] major["), std::string::npos);
    EXPECT_NE(lines[failure + 1].find("][Dummy]"), std::string::npos);
    EXPECT_NE(lines[failure + 2].find("TEST：Output pin type [1] sub["), std::string::npos);
    EXPECT_NE(lines[failure + 3].find("TEST：Output pin type [1] format["), std::string::npos);
    bool input = false;
    // The number of output types is not fixed, so the first input type is searched for through the
    // rest of the log instead of at a set distance.
    for (std::size_t i = failure; i < lines.size(); ++i)
        input = input || lines[i].find("TEST：Input pin type [1] major[") != std::string::npos;
    EXPECT_TRUE(input);

    // With the card gone nothing is touched.
    volumes.present = false;
    // The decoder's input is free at this point, since the sound connection failed, so the E_FAIL
    // does not come from an occupied pin.
    EXPECT_EQ(ConnectFiltersByName(graph.get(), source.get(), "Raw Video 0", decoder.get(), "In",
                                   nullptr),
              E_FAIL);
    EXPECT_EQ(decoder->FindPin("In", PINDIR_INPUT)->ConnectedTo(), nullptr);
    std::vector<std::string> out;
    TPlayControl::SetDebugOutput([&](const std::string& text) { out.push_back(text); });
    // RetailOutput depends on the drive as well: while it is gone the text is dropped and does not
    // reach the output function.
    TPlayControl::RetailOutput("%s", "gone");
    EXPECT_TRUE(out.empty());
    volumes.present = true;
    // The UL suffix matches the %08lx in the format. The whole text arrives formatted, line end
    // included, and is the only entry because the earlier one was dropped.
    TPlayControl::RetailOutput("StopMedia Error (%08lx)!\r\n", 0x80004005UL);
    EXPECT_EQ(out, std::vector<std::string>{"StopMedia Error (80004005)!\r\n"});
}

// A graph that refuses to free pins, over a real one.
class RefusingDisconnect final : public IGraphBuilder {
public:
    // Only a reference is kept, so the wrapped graph has to outlive this object.
    explicit RefusingDisconnect(IGraphBuilder& graph) : graph_(graph) {}
    HRESULT AddFilter(const FilterPtr& filter, const QString& name) override {
        return graph_.AddFilter(filter, name);
    }
    HRESULT RemoveFilter(MediaFilter* filter) override { return graph_.RemoveFilter(filter); }
    HRESULT ConnectDirect(MediaPin* output, MediaPin* input, const GstCaps* type) override {
        return graph_.ConnectDirect(output, input, type);
    }
    // The one call that is not passed on. It fails without touching the pin, so an existing link
    // stays as it was.
    HRESULT Disconnect(MediaPin*) override { return E_FAIL; }
    HRESULT AddSourceFilter(const QString& path, const QString& name, FilterPtr& filter) override {
        return graph_.AddSourceFilter(path, name, filter);
    }
    HRESULT AddNativeSourceFilter(const std::string& path, const QString& name,
                                  FilterPtr& filter) override {
        return graph_.AddNativeSourceFilter(path, name, filter);
    }

private:
    IGraphBuilder& graph_;
};

TEST_F(GraphSetupTest, APinThatCannotBeFreedIsLoggedByItsSide) {
    MakePlayer();
    const auto graph = FilterGraph::Create();
    const auto add = [&](const QString& name) {
        FilterPtr f = FilterRegistry::Instance().Create(name);
        graph->AddFilter(f, name);
        return f;
    };
    const FilterPtr avi = add(kAviDecompressorName);
    const FilterPtr colour = add(kColourConverterName);
    const FilterPtr tee = add(kTeeName);
    const FilterPtr otherTee = add(QStringLiteral("Infinite Pin Tee Filter"));
    // The link is made through the real graph first, so that both cases below meet an occupied
    // pin.
    ASSERT_EQ(
        ConnectFiltersByName(graph.get(), avi.get(), "XForm Out", tee.get(), "Input", nullptr),
        S_OK);
    RefusingDisconnect refusing(*graph->GraphBuilder());
    struct Case {
        const char* name;
        MediaFilter* from;
        QString out;
        MediaFilter* to;
        QString in;
        const char* line;
    };
    // In the first row the tee's input is held by the decompressor while the colour converter asks
    // for it, which gives 03. In the second the decompressor's output is the occupied side and the
    // other tee's input is free, which gives 04.
    const Case cases[] = {
        {"input connected elsewhere", colour.get(), "XForm Out", tee.get(), "Input",
         "ConnectFiltersByName ErrorCode：03。[Input] disconnect failure."},
        {"output connected elsewhere", avi.get(), "XForm Out", otherTee.get(), "Input",
         "ConnectFiltersByName ErrorCode：04。 [XForm Out] disconnect failure."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = static_cast<int>(Lines().size());
        // The result is not looked at; the test is about which side the log names.
        ConnectFiltersByName(&refusing, c.from, c.out, c.to, c.in, nullptr);
        EXPECT_GE(LineIndex(c.line, before), 0);
    }
    // Neither link was broken.
    EXPECT_EQ(tee->FindPin("Input", PINDIR_INPUT)->ConnectedTo(),
              avi->FindPin("XForm Out", PINDIR_OUTPUT));
}

TEST_F(GraphSetupTest, DriveGoneAtExitStillReleasesTheGraph) {
    MakePlayer();
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    // A weak pointer watches the graph without keeping it alive, so its expiry shows that the
    // player's side has let go of it.
    const std::weak_ptr<FilterGraph> graph = player->Media().Graph;
    volumes.present = false;
    // With the drive gone FreeGraph refuses and leaves the graph in place.
    EXPECT_EQ(player->FreeGraph(), E_FAIL);
    EXPECT_FALSE(graph.expired());
    // The drive is still gone here, so the release has to come from destroying the player and
    // cannot depend on FreeGraph succeeding.
    player.reset();
    EXPECT_TRUE(graph.expired());
}

}  // namespace
}  // namespace kestrova::test
