/*
 * Tests the filter graph from the registry up: filters are created by name, added to a graph and
 * joined pin to pin. A source filter gets its pins from the header of the file it opens, and
 * connecting checks direction, media type, membership in the graph and whether the pins are free.
 * The registry is one shared instance that tests alter, so the fixture resets it before and after
 * each of them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MediaFixtures.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using namespace kestrova::media;
using kestrova::test::TestRecordings;

// Keeps the order in which the filter lists its pins; callers sort the result where that order may
// vary.
QStringList PinNames(const MediaFilter& filter, PIN_DIRECTION direction) {
    QStringList names;
    for (MediaPin* pin : filter.Pins())
        if (pin->Direction() == direction) names << pin->Name();
    return names;
}

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets process-wide state, the recording key and the decoder's key frame transform, so no
        // test depends on what ran before it.
        kestrova::test::InstallTestKey();
        FilterRegistry::Instance().Reset();
        graph_ = FilterGraph::Create();
        ASSERT_TRUE(graph_);
    }
    void TearDown() override { FilterRegistry::Instance().Reset(); }
    // Creates the filter and adds it under its registry name. An unknown name gives an empty
    // pointer and leaves the graph as it was.
    FilterPtr Add(const QString& name) {
        FilterPtr filter = FilterRegistry::Instance().Create(name);
        if (filter) graph_->AddFilter(filter, name);
        return filter;
    }
    std::shared_ptr<FilterGraph> graph_;
};

TEST_F(GraphTest, RegistryHoldsTheStandInsByExactName) {
    FilterRegistry& registry = FilterRegistry::Instance();
    const std::vector<QString> names = registry.FriendlyNames();
    for (const QString& name : {kVideoDecoderName, kAudioDecoderName, kSoundRendererName, kTeeName,
                                kAviDecompressorName, kColourConverterName, kVideoRendererName}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        EXPECT_TRUE(registry.Create(name));
    }
    EXPECT_FALSE(registry.Create("ffdshow video decoder"));
    // The first Remove finds the entry, the second reports that nothing was left to remove, and
    // Create then yields an empty pointer. Reset brings the removed entry back.
    EXPECT_TRUE(registry.Remove(kVideoDecoderName));
    EXPECT_FALSE(registry.Remove(kVideoDecoderName));
    EXPECT_FALSE(registry.Create(kVideoDecoderName));
    registry.Reset();
    EXPECT_TRUE(registry.Create(kVideoDecoderName));
}

TEST_F(GraphTest, PinNamesOfTheLinkTable) {
    struct Case {
        QString filter;
        QStringList inputs, outputs;
    } cases[] = {
        {kVideoDecoderName, {"In"}, {"Out"}},
        {kAudioDecoderName, {"In"}, {"Out"}},
        {kTeeName, {"Input"}, {"Output1"}},
        {kAviDecompressorName, {"XForm In"}, {"XForm Out"}},
        {kColourConverterName, {"Input"}, {"XForm Out"}},
        {kVideoRendererName, {"VMR Input0"}, {}},
        {kSoundRendererName, {"Audio Input pin (rendered)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        const FilterPtr filter = FilterRegistry::Instance().Create(c.filter);
        ASSERT_TRUE(filter);
        EXPECT_EQ(PinNames(*filter, PINDIR_INPUT), c.inputs);
        // A new tee shows a single output; the next one appears only once Output1 is connected.
        EXPECT_EQ(PinNames(*filter, PINDIR_OUTPUT), c.outputs);
        // Pin names are matched with their case: "In" is found, "in" is not.
        EXPECT_EQ(filter->FindPin(c.inputs.value(0).toLower(), PINDIR_INPUT), nullptr);
    }
}

TEST_F(GraphTest, SourcePinsComeFromTheHeader) {
    // Video in stream 1 and sound in stream 2, whichever the header describes first.
    for (const auto& file : {TestRecordings().plain, TestRecordings().audioFirst}) {
        SCOPED_TRACE(file.filename().string());
        FilterPtr source;
        EXPECT_EQ(
            graph_->AddSourceFilter(QString::fromStdString(file.string()), "ASF Reader", source),
            S_OK);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->NameInGraph(), "ASF Reader");
        QStringList outputs = PinNames(*source, PINDIR_OUTPUT);
        // Sorted because the order of the pins is not what is tested. The number in a pin name is
        // the output number, which follows the stream number, so both files must give video 0 and
        // sound 1.
        outputs.sort();
        EXPECT_EQ(outputs, QStringList({"Raw Audio 1", "Raw Video 0"}));
        EXPECT_TRUE(PinNames(*source, PINDIR_INPUT).isEmpty());
        MediaPin* videoPin = source->FindPin("Raw Video 0", PINDIR_OUTPUT);
        MediaPin* audioPin = source->FindPin("Raw Audio 1", PINDIR_OUTPUT);
        ASSERT_TRUE(videoPin && audioPin);
        const auto video = videoPin->MediaTypes();
        ASSERT_EQ(video.size(), 1u);
        // rfind with start position 0 is a prefix test; the fields after the type name are left
        // open.
        EXPECT_EQ(video[0].rfind("video/x-h264", 0), 0u);
        const auto audio = audioPin->MediaTypes();
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_EQ(audio[0].rfind("audio/x-raw", 0), 0u);
        // Takes the source out again, so each file meets a graph without another "ASF Reader".
        EXPECT_EQ(graph_->RemoveFilter(source.get()), S_OK);
    }

    // A header whose preroll is far past any 64-bit reference time (File Properties at 30,
    // preroll at 110): no recording can be made of it.
    kestrova::test::ScratchDir dir;
    std::vector<std::uint8_t> impossible = kestrova::test::readBytes(TestRecordings().plain);
    // Seven bytes 0xFF and then 0x7F are, in little-endian order, 0x7FFFFFFFFFFFFFFF ms. Times
    // 10000 that no longer fits in 64 bits.
    for (int i = 0; i < 8; ++i) impossible.at(110 + i) = i == 7 ? 0x7F : 0xFF;
    const auto impossibleFile = dir.file("impossible.asf");
    ASSERT_TRUE(kestrova::asfbuild::writeFile(impossibleFile.string(), impossible));

    // A file that exists but cannot be parsed has an unknown type, whereas a missing file and a
    // directory both count as not found.
    struct Case {
        std::filesystem::path file;
        HRESULT expected;
    } failures[] = {
        {TestRecordings().notAsf, VFW_E_UNKNOWN_FILE_TYPE},
        {impossibleFile, VFW_E_UNKNOWN_FILE_TYPE},
        {TestRecordings().notAsf.parent_path() / "missing.asf", E_FILE_NOT_FOUND},
        {TestRecordings().notAsf.parent_path(), E_FILE_NOT_FOUND},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.file.string());
        FilterPtr none;
        EXPECT_EQ(
            graph_->AddSourceFilter(QString::fromStdString(c.file.string()), "ASF Reader", none),
            c.expected);
        EXPECT_FALSE(none);
    }
}

// The steps build on each other: the refusals come first, while all pins are still free, then the
// links are made, and the end checks which of them survive a disconnect and the removal of the
// source.
TEST_F(GraphTest, ConnectDisconnectAndRefusals) {
    const FilterPtr decoder = Add(kVideoDecoderName);
    const FilterPtr audio = Add(kAudioDecoderName);
    const FilterPtr tee = Add(kTeeName);
    const FilterPtr avi = Add(kAviDecompressorName);
    FilterPtr source;
    ASSERT_EQ(graph_->AddSourceFilter(QString::fromStdString(TestRecordings().plain.string()),
                                      "ASF Reader", source),
              S_OK);
    MediaPin* rawVideo = source->FindPin("Raw Video 0", PINDIR_OUTPUT);
    MediaPin* rawAudio = source->FindPin("Raw Audio 1", PINDIR_OUTPUT);
    MediaPin* decoderIn = decoder->FindPin("In", PINDIR_INPUT);
    MediaPin* audioIn = audio->FindPin("In", PINDIR_INPUT);

    EXPECT_EQ(graph_->ConnectDirect(nullptr, decoderIn, nullptr), E_POINTER);
    // The output comes first and the input second; swapped pins are an invalid argument, not a
    // connection made the other way round.
    EXPECT_EQ(graph_->ConnectDirect(decoderIn, rawVideo, nullptr), E_INVALIDARG);
    EXPECT_EQ(graph_->ConnectDirect(rawVideo, audioIn, nullptr), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(graph_->ConnectDirect(rawAudio, decoderIn, nullptr), VFW_E_TYPE_NOT_ACCEPTED);
    // A filter outside the graph.
    const FilterPtr loose = FilterRegistry::Instance().Create(kVideoDecoderName);
    // The pin types would match here; it is only the missing AddFilter that makes the graph
    // refuse.
    EXPECT_EQ(graph_->ConnectDirect(rawVideo, loose->FindPin("In", PINDIR_INPUT), nullptr),
              VFW_E_NOT_IN_GRAPH);

    EXPECT_EQ(graph_->ConnectDirect(rawVideo, decoderIn, nullptr), S_OK);
    EXPECT_EQ(rawVideo->ConnectedTo(), decoderIn);
    EXPECT_EQ(decoderIn->ConnectedTo(), rawVideo);
    EXPECT_EQ(graph_->ConnectDirect(rawVideo, decoderIn, nullptr), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(graph_->ConnectDirect(rawAudio, audioIn, nullptr), S_OK);

    // The tee always offers one free output more.
    EXPECT_EQ(graph_->ConnectDirect(decoder->FindPin("Out", PINDIR_OUTPUT),
                                    tee->FindPin("Input", PINDIR_INPUT), nullptr),
              S_OK);
    EXPECT_EQ(graph_->ConnectDirect(tee->FindPin("Output1", PINDIR_OUTPUT),
                                    avi->FindPin("XForm In", PINDIR_INPUT), nullptr),
              S_OK);
    EXPECT_EQ(PinNames(*tee, PINDIR_OUTPUT), QStringList({"Output1", "Output2"}));

    // Naming one end is enough to free both. The repeated call below finds nothing to undo and
    // returns S_FALSE, which is still a success code.
    EXPECT_EQ(graph_->Disconnect(decoderIn), S_OK);
    EXPECT_EQ(rawVideo->ConnectedTo(), nullptr);
    EXPECT_EQ(decoderIn->ConnectedTo(), nullptr);
    EXPECT_EQ(graph_->Disconnect(decoderIn), S_FALSE);

    // Removing the source frees the pins it was connected to, and only those.
    EXPECT_EQ(graph_->RemoveFilter(source.get()), S_OK);
    EXPECT_EQ(audioIn->ConnectedTo(), nullptr);
    EXPECT_NE(tee->FindPin("Input", PINDIR_INPUT)->ConnectedTo(), nullptr);
    // The test's own pointer keeps the filter alive after its removal, so it can still be asked
    // for its graph.
    EXPECT_EQ(source->Graph(), nullptr);
    EXPECT_EQ(graph_->RemoveFilter(source.get()), VFW_E_NOT_FOUND);
}

}  // namespace
