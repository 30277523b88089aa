#include "Fixtures.h"
#include "catalogue/EventDetector.h"
#include "recording/Getgpsfromasf.h"
#include "recording/SpeedAndG.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrova::catalogue {

namespace {

using libtest::GRun;
using libtest::gSamples;

EventThresholds thresholds(double kasoku, double brake, double handle, int speed = 0) {
    return EventThresholds{kasoku, brake, handle, speed};
}

// The windows the core tests: (index, longitudinal mean) per call.
TEST(EventWindow, WindowsTestedAndTheirMeans) {
    struct Call {
        int index;
        double longitudinal;
    };
    const auto calls = [](const TGSensorInfoList& list) {
        std::vector<Call> seen;
        RunEventWindow(
            list, [](int) { return true; },
            [&](int i, double z, double) {
                seen.push_back({i, z});
            });
        return seen;
    };
    EXPECT_TRUE(calls(*gSamples({})).empty());

    // 50 samples: one test on the mean of all 50 (divisor 50): (25 * 1.0 + 25 * 0) / 50.
    auto few = calls(*gSamples({{25, 0, 1.0F}, {25, 0, 0.0F}}));
    ASSERT_EQ(few.size(), 1U);
    EXPECT_EQ(few[0].index, 0);
    EXPECT_EQ(few[0].longitudinal, 0.5);

    // 100 samples: still one test, divisor 100.
    auto hundred = calls(*gSamples({{50, 0, 1.0F}, {50, 0, 0.0F}}));
    ASSERT_EQ(hundred.size(), 1U);
    EXPECT_EQ(hundred[0].longitudinal, 0.5);

    // 101 samples: windows 0..99 and 1..100, i.e. (99 * 0.5) / 100 and (100 * 0.5) / 100.
    auto two = calls(*gSamples({{1, 0, 0.0F}, {100, 0, 0.5F}}));
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[0].index, 99);
    EXPECT_EQ(two[0].longitudinal, 0.495);
    EXPECT_EQ(two[1].index, 100);
    EXPECT_EQ(two[1].longitudinal, 0.5);

    // 250 samples: tested at i = 99 .. 249.
    EXPECT_EQ(calls(*gSamples({{250, 0, 0.25F}})).size(), 151U);

    // before(i) = false ends the pass before sample i is added.
    int tests = 0;
    RunEventWindow(
        *gSamples({{300, 0, 0.0F}}), [](int i) { return i < 120; },
        [&](int, double, double) { ++tests; });
    EXPECT_EQ(tests, 21);  // i = 99 .. 119
}

TEST(ListDetector, Table) {
    const EventThresholds defaults = thresholds(0.45, 0.45, 0.45);
    struct Case {
        const char* what;
        std::vector<GRun> runs;
        EventThresholds limits;
        const char16_t* text;
    };
    const std::vector<Case> cases = {
        {"no samples", {}, defaults, u""},
        {"50 samples averaging 0.5 (divisor n)",
         {{25, 0, 1.0F}, {25, 0, 0.0F}},
         defaults,
         u"急ブレーキ"},
        {"100 samples at 0.495 are below 0.496",
         {{1, 0, 0.0F}, {99, 0, 0.5F}},
         thresholds(0.45, 0.496, 0.45),
         u""},
        {"101 samples: only the second window is above",
         {{1, 0, 0.0F}, {100, 0, 0.5F}},
         thresholds(0.45, 0.496, 0.45),
         u"急ブレーキ"},
        {"101 samples: only the first window is above",
         {{1, 0, 50.0F}, {100, 0, 0.0F}},
         defaults,
         u"急ブレーキ"},
        {"a long braking peak once",
         {{50, 0, 0.0F}, {400, 0, 0.6F}, {50, 0, 0.0F}},
         defaults,
         u"急ブレーキ"},
        {"acceleration before braking",
         {{150, 0, -0.6F}, {250, 0, 0.6F}},
         defaults,
         u"急加速・急ブレーキ"},
        {"braking and steering in one window",
         {{150, 0.6F, 0.6F}},
         defaults,
         u"急ブレーキ・急ハンドル"},
        {"steering found before acceleration",
         {{150, 0.6F, 0.0F}, {150, 0.0F, -0.6F}},
         defaults,
         u"急ハンドル・急加速"},
        {"left steering", {{150, -0.5F, 0.0F}}, defaults, u"急ハンドル"},
        {"steering both ways is one kind",
         {{150, 0.6F, 0.0F}, {200, -0.6F, 0.0F}},
         defaults,
         u"急ハンドル"},
        {"all thresholds 0", {{150, 0.9F, 0.9F}, {150, -0.9F, -0.9F}}, thresholds(0, 0, 0), u""},
        {"all thresholds 0, few samples", {{50, 0.9F, 0.9F}}, thresholds(0, 0, 0), u""},
        {"braking off",
         {{150, 0.0F, 0.6F}, {150, 0.0F, -0.6F}},
         thresholds(0.45, 0, 0.45),
         u"急加速"},
        {"means equal to the thresholds",
         {{150, 0.5F, 0.5F}, {150, -0.5F, -0.5F}},
         thresholds(0.5, 0.5, 0.5),
         u""},
        {"means equal to the thresholds, few samples",
         {{50, -0.5F, 0.5F}},
         thresholds(0.5, 0.5, 0.5),
         u""},
        {"speed plays no part", {{150, 0.0F, 0.0F}}, thresholds(0.45, 0.45, 0.45, 1), u""},
    };
    for (const Case& c : cases) {
        auto list = std::make_unique<TGSensorInfoList>();
        std::uint32_t time = 0;
        for (const GRun& run : c.runs) {
            for (int i = 0; i < run.samples; ++i) {
                auto g = std::make_unique<TGSensorInfo>();
                g->Time = time += 100;
                g->GY = run.lateral;
                g->GZ = run.longitudinal;
                list->Add(std::move(g));
            }
        }
        EXPECT_EQ(ListEventText(DetectListEvents(*list, c.limits)), QString::fromUtf16(c.text))
            << c.what;
    }
}

TEST(ListDetector, NamesAndText) {
    EXPECT_EQ(ListEventText({}), QString());
    EXPECT_EQ(ListEventText({ListEventKind::Acceleration, ListEventKind::Steering}),
              QStringLiteral(u"急加速・急ハンドル"));
    EXPECT_EQ(ListEventText({ListEventKind::Braking}), QStringLiteral(u"急ブレーキ"));
}

// GPS samples with the given speed texts, 1 s apart from 500 ms on.
std::unique_ptr<TGpsInfoList> gpsSpeeds(const std::vector<const char*>& speeds) {
    auto list = std::make_unique<TGpsInfoList>();
    std::uint32_t time = 500;
    for (const char* speed : speeds) {
        auto gps = std::make_unique<TGpsInfo>();
        gps->Time = time;
        gps->Speed = speed;
        list->Add(std::move(gps));
        time += 1000;
    }
    return list;
}

std::vector<int> indicesOf(const ReportDetection& d, ReportEventKind kind) {
    std::vector<int> indices;
    for (const ReportEvent& e : d.Events) {
        if (e.Kind == kind) indices.push_back(e.SampleIndex);
    }
    return indices;
}

TEST(ReportDetector, EveryCrossingCountsAndReArms) {
    // Windows of 0.5 samples: the mean is k * 0.5 / 100 with k the 0.5 samples in the window.
    // Above 0.45 needs k >= 91. k = 100 at i = 99 (first event); falling, k = 299 - i <= 90 from
    // i = 209 (re-armed); rising, k = i - 399 >= 91 at i = 490 (second event).
    const auto g = gSamples({{200, 0, 0.5F}, {200, 0, 0.0F}, {200, 0, 0.5F}});
    const ReportDetection d = DetectReportEvents(*g, TGpsInfoList(), thresholds(0.45, 0.45, 0.45));
    EXPECT_EQ(d.Counts, (ReportEventCounts{0, 2, 0, 0, 0}));
    ASSERT_EQ(d.Events.size(), 2U);
    EXPECT_EQ(d.Events[0], (ReportEvent{ReportEventKind::Braking, 9900, 99}));
    EXPECT_EQ(d.Events[1], (ReportEvent{ReportEventKind::Braking, 49000, 490}));
    EXPECT_EQ(d.Counts.Total(), 2);
}

TEST(ReportDetector, BothSteeringSidesCountSeparately) {
    // +0.5 then -0.5: the mean is (p - q) * 0.5 / 100 with p, q the samples of each sign.
    // Right side at i = 99; left side when q - p = (i - 199) - (299 - i) > 90, i.e. i = 295.
    const auto g = gSamples({{200, 0.5F, 0}, {400, -0.5F, 0}});
    const ReportDetection d = DetectReportEvents(*g, TGpsInfoList(), thresholds(0.45, 0.45, 0.45));
    EXPECT_EQ(d.Counts, (ReportEventCounts{0, 0, 1, 1, 0}));
    EXPECT_EQ(d.Counts.Steering(), 2);
    EXPECT_EQ(indicesOf(d, ReportEventKind::SteeringPositive), std::vector<int>{99});
    EXPECT_EQ(indicesOf(d, ReportEventKind::SteeringNegative), std::vector<int>{295});
    // The list counts the same recording once.
    EXPECT_EQ(ListEventText(DetectListEvents(*g, thresholds(0.45, 0.45, 0.45))),
              QStringLiteral(u"急ハンドル"));
}

TEST(ReportDetector, SpeedingFromTheGpsSampleOfTheSameIndex) {
    // Limit 80: above counts once per crossing; at or below, empty or unreadable re-arms.
    const auto gps = gpsSpeeds({"81", "90", "80", "80.5", "", "abc", "100", "100"});
    const auto g = gSamples({{150, 0, 0}});
    const ReportDetection d = DetectReportEvents(*g, *gps, thresholds(0, 0, 0, 80));
    EXPECT_EQ(d.Counts, (ReportEventCounts{0, 0, 0, 0, 3}));
    EXPECT_EQ(indicesOf(d, ReportEventKind::Speeding), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(d.Events[1].TimeMs, 3500U);  // the GPS sample's own time

    // GPS samples at an index of n or more are not examined.
    std::vector<const char*> late(160, "0");
    late[155] = "120";
    EXPECT_EQ(DetectReportEvents(*g, *gpsSpeeds(late), thresholds(0, 0, 0, 80)).Counts.Speeding, 0);
    // At most 100 G samples: only GPS sample 0 is looked at.
    const auto few = gSamples({{50, 0, 0}});
    EXPECT_EQ(
        DetectReportEvents(*few, *gpsSpeeds({"0", "120"}), thresholds(0, 0, 0, 80)).Counts.Speeding,
        0);
    EXPECT_EQ(
        DetectReportEvents(*few, *gpsSpeeds({"120"}), thresholds(0, 0, 0, 80)).Counts.Speeding, 1);
    // No G samples: nothing, speeding included.
    EXPECT_EQ(DetectReportEvents(TGSensorInfoList(), *gpsSpeeds({"120"}), thresholds(0, 0, 0, 80))
                  .Counts.Total(),
              0);
    // Speeding off: a fast GPS sample counts nothing.
    EXPECT_EQ(
        DetectReportEvents(*g, *gpsSpeeds({"120"}), thresholds(0.45, 0.45, 0.45, 0)).Counts.Total(),
        0);
}

TEST(ReportDetector, ShortRecordingsAndSwitchedOffKinds) {
    // 50 samples: one test on their mean, at the first sample's time.
    const auto g = gSamples({{50, 0, 0.5F}}, 1000);
    const ReportDetection d = DetectReportEvents(*g, TGpsInfoList(), thresholds(0.45, 0.45, 0.45));
    ASSERT_EQ(d.Events.size(), 1U);
    EXPECT_EQ(d.Events[0], (ReportEvent{ReportEventKind::Braking, 1000, 0}));

    // Order within one window: acceleration, braking, steering right, steering left.
    const auto mixed = gSamples({{150, -0.6F, -0.6F}});
    const ReportDetection m =
        DetectReportEvents(*mixed, TGpsInfoList(), thresholds(0.45, 0.45, 0.45));
    ASSERT_EQ(m.Events.size(), 2U);
    EXPECT_EQ(m.Events[0].Kind, ReportEventKind::Acceleration);
    EXPECT_EQ(m.Events[1].Kind, ReportEventKind::SteeringNegative);

    const auto wild = gSamples({{150, 0.9F, 0.9F}, {150, -0.9F, -0.9F}});
    const auto fast = gpsSpeeds(std::vector<const char*>(300, "200"));
    EXPECT_EQ(DetectReportEvents(*wild, *fast, thresholds(0, 0, 0, 0)).Counts.Total(), 0);
    // Only speeding on: G peaks count nothing.
    EXPECT_EQ(DetectReportEvents(*wild, *fast, thresholds(0, 0, 0, 100)).Counts,
              (ReportEventCounts{0, 0, 0, 0, 1}));
    // Equality is no event.
    const auto edge = gSamples({{150, 0.5F, 0.5F}, {150, -0.5F, -0.5F}});
    EXPECT_EQ(
        DetectReportEvents(*edge, *gpsSpeeds({"80"}), thresholds(0.5, 0.5, 0.5, 80)).Counts.Total(),
        0);
}

// 100 samples are still one test on their mean (speeding looked at on GPS sample 0 only); 101
// are walked whole: speeding on every GPS sample below 101, the first window at sample 99.
TEST(ReportDetector, AHundredSamplesAreOneTestAHundredAndOneAWalk) {
    const auto speeds = gpsSpeeds({"0", "120"});  // at 500 and 1500 ms
    const auto hundred = gSamples({{100, 0, 0.5F}}, 1000);
    const ReportDetection d100 =
        DetectReportEvents(*hundred, *speeds, thresholds(0.45, 0.45, 0.45, 80));
    EXPECT_EQ(d100.Events, (std::vector<ReportEvent>{{ReportEventKind::Braking, 1000, 0}}));
    const auto hundredAndOne = gSamples({{101, 0, 0.5F}}, 1000);
    const ReportDetection d101 =
        DetectReportEvents(*hundredAndOne, *speeds, thresholds(0.45, 0.45, 0.45, 80));
    EXPECT_EQ(d101.Events, (std::vector<ReportEvent>{{ReportEventKind::Speeding, 1500, 1},
                                                     {ReportEventKind::Braking, 10900, 99}}));
    EXPECT_EQ(d101.Counts, (ReportEventCounts{0, 1, 0, 0, 1}));
}

// Noisy G samples that tests/library/event_windows.py makes alike: a 32-bit linear congruential
// generator, each sample's count value % 64 - 32 (first GY, then GZ), times 0.063 G as a float.
std::unique_ptr<TGSensorInfoList> noisySamples(std::uint32_t seed, int n) {
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1103515245U + 12345U;
        return static_cast<int>((state >> 16) & 0x7FFF) % 64 - 32;
    };
    auto list = std::make_unique<TGSensorInfoList>();
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<TGSensorInfo>();
        g->GY = static_cast<float>(next() * 0.063);
        g->GZ = static_cast<float>(next() * 0.063);
        list->Add(std::move(g));
    }
    return list;
}

// Both policies over the same noisy recordings (n = 90 + 37 * round samples, seed 1000 + round),
// against the values Python computes from the rules alone (tests/library/event_windows.py): the
// list's kinds in the order of first detection, the report's counts and the sample index of each
// report kind's first event; and the list's kinds are the report's in the order of their first
// events (steering: the first of either side).
TEST(EventDetectors, ListAndReportAgreeOnFirstDetections) {
    using K = ListEventKind;
    struct Case {
        int round;
        double limit;  // KASOKU; BREAK is 0.9 times it, HANDLE 1.1 times
        std::vector<ListEventKind> kinds;
        std::array<int, 4> counts;  // acceleration, braking, steering +, steering -
        std::array<int, 4> first;   // sample index of each one's first event, -1 for none
    };
    const Case cases[] = {
        {0, 0.05, {K::Acceleration, K::Steering}, {1, 0, 0, 1}, {0, -1, -1, 0}},
        {0, 0.12, {K::Acceleration}, {1, 0, 0, 0}, {0, -1, -1, -1}},
        {0, 0.2, {K::Acceleration}, {1, 0, 0, 0}, {0, -1, -1, -1}},
        {1, 0.05, {K::Acceleration, K::Steering}, {2, 0, 0, 1}, {99, -1, -1, 99}},
        {1, 0.12, {K::Steering, K::Acceleration}, {3, 0, 0, 1}, {119, -1, -1, 99}},
        {1, 0.2, {K::Steering}, {0, 0, 0, 1}, {-1, -1, -1, 99}},
        {2, 0.05, {K::Acceleration, K::Steering}, {4, 0, 2, 1}, {99, -1, 135, 103}},
        {2, 0.12, {K::Acceleration}, {3, 0, 0, 0}, {152, -1, -1, -1}},
        {2, 0.2, {}, {0, 0, 0, 0}, {-1, -1, -1, -1}},
        {3, 0.05, {K::Acceleration, K::Steering}, {4, 0, 4, 3}, {99, -1, 99, 165}},
        {3, 0.12, {K::Acceleration, K::Steering}, {2, 0, 0, 1}, {99, -1, -1, 190}},
        {3, 0.2, {K::Acceleration}, {1, 0, 0, 0}, {100, -1, -1, -1}},
        {4, 0.05, {K::Acceleration, K::Steering}, {11, 0, 1, 1}, {99, -1, 222, 99}},
        {4, 0.12, {K::Steering, K::Acceleration}, {1, 0, 1, 1}, {190, -1, 237, 99}},
        {4, 0.2, {K::Steering}, {0, 0, 0, 3}, {-1, -1, -1, 99}},
        {5, 0.05, {K::Acceleration, K::Steering}, {3, 0, 2, 9}, {101, -1, 104, 128}},
        {5, 0.12, {K::Acceleration, K::Steering}, {11, 0, 0, 5}, {108, -1, -1, 144}},
        {5, 0.2, {K::Acceleration, K::Steering}, {4, 0, 0, 2}, {166, -1, -1, 189}},
        {6, 0.05, {K::Braking, K::Steering, K::Acceleration}, {2, 2, 4, 2}, {289, 99, 105, 144}},
        {6, 0.12, {K::Braking, K::Steering, K::Acceleration}, {2, 7, 3, 2}, {299, 100, 290, 187}},
        {6, 0.2, {K::Braking}, {0, 14, 0, 0}, {-1, 119, -1, -1}},
        {7, 0.05, {K::Acceleration, K::Steering, K::Braking}, {5, 10, 6, 3}, {99, 173, 100, 144}},
        {7, 0.12, {K::Acceleration, K::Steering}, {5, 0, 0, 7}, {99, -1, -1, 185}},
        {7, 0.2, {K::Steering, K::Acceleration}, {2, 0, 0, 2}, {307, -1, -1, 212}},
        {8, 0.05, {K::Acceleration, K::Steering, K::Braking}, {10, 8, 4, 4}, {103, 266, 209, 108}},
        {8, 0.12, {K::Steering, K::Acceleration, K::Braking}, {8, 1, 11, 8}, {197, 329, 213, 112}},
        {8, 0.2, {K::Steering, K::Braking}, {0, 4, 0, 1}, {-1, 333, -1, 137}},
        {9, 0.05, {K::Braking, K::Steering, K::Acceleration}, {4, 6, 14, 3}, {142, 99, 99, 372}},
        {9, 0.12, {K::Steering, K::Acceleration, K::Braking}, {7, 5, 8, 1}, {156, 383, 99, 420}},
        {9, 0.2, {K::Acceleration}, {2, 0, 0, 0}, {181, -1, -1, -1}},
        {10, 0.05, {K::Braking, K::Steering, K::Acceleration}, {8, 17, 6, 10}, {397, 99, 289, 99}},
        {10, 0.12, {K::Braking, K::Steering, K::Acceleration}, {1, 11, 3, 3}, {429, 101, 299, 183}},
        {10, 0.2, {K::Braking, K::Steering}, {0, 2, 0, 1}, {-1, 169, -1, 203}},
        {11, 0.05, {K::Steering, K::Braking, K::Acceleration}, {5, 8, 7, 7}, {134, 103, 135, 99}},
        {11, 0.12, {K::Steering, K::Acceleration}, {9, 0, 11, 9}, {139, -1, 141, 119}},
        {11, 0.2, {K::Acceleration, K::Steering}, {10, 0, 3, 0}, {177, -1, 206, -1}},
    };
    const auto countsOf = [](const ReportEventCounts& c) {
        return std::array<int, 4>{c.Acceleration, c.Braking, c.SteeringPositive,
                                  c.SteeringNegative};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " limit " << c.limit);
        const auto list =
            noisySamples(1000U + static_cast<std::uint32_t>(c.round), 90 + 37 * c.round);
        const EventThresholds t = thresholds(c.limit, c.limit * 0.9, c.limit * 1.1);
        EXPECT_EQ(DetectListEvents(*list, t), c.kinds);

        const ReportDetection d = DetectReportEvents(*list, TGpsInfoList(), t);
        EXPECT_EQ(countsOf(d.Counts), c.counts);
        std::array<int, 4> first = {-1, -1, -1, -1};
        for (const ReportEvent& e : d.Events) {
            int& slot = first[static_cast<std::size_t>(e.Kind)];
            if (slot < 0) slot = e.SampleIndex;
        }
        EXPECT_EQ(first, c.first);

        // The list's order from the report's events: report order within a window is
        // acceleration before braking, the list's braking first.
        std::vector<ListEventKind> expected;
        const auto note = [&](ListEventKind kind) {
            if (std::find(expected.begin(), expected.end(), kind) == expected.end()) {
                expected.push_back(kind);
            }
        };
        for (std::size_t k = 0; k < d.Events.size();) {
            std::size_t end = k;
            std::vector<ListEventKind> group;
            while (end < d.Events.size() && d.Events[end].SampleIndex == d.Events[k].SampleIndex) {
                const ReportEventKind kind = d.Events[end].Kind;
                group.push_back(kind == ReportEventKind::Acceleration ? K::Acceleration
                                : kind == ReportEventKind::Braking    ? K::Braking
                                                                      : K::Steering);
                ++end;
            }
            std::sort(group.begin(), group.end());
            for (const ListEventKind kind : group) note(kind);
            k = end;
        }
        EXPECT_EQ(DetectListEvents(*list, t), expected);
    }
}

}  // namespace

// The list and the report read only the speed and G values of a recording (the lean walk); on
// the same recordings they find exactly what they find over the full walk's records.
TEST(EventDetectors, LeanWalkFindsWhatTheRecordsGive) {
    namespace ab = kestrova::asfbuild;
    const QTemporaryDir dir;
    using Kind = ab::GEvent::Kind;
    const std::vector<std::vector<ab::GEvent>> drives = {
        {},
        {{Kind::Braking, 5000, 8000, 0.8}, {Kind::Acceleration, 20000, 6000, 0.7}},
        {{Kind::SteeringLeft, 3000, 4000, 0.9},
         {Kind::SteeringRight, 9000, 4000, 0.9},
         {Kind::Braking, 15000, 3000, 0.5},
         {Kind::Braking, 21000, 3000, 0.5}},
    };
    const std::vector<EventThresholds> settings = {
        thresholds(0.45, 0.45, 0.45, 0), thresholds(0.45, 0.45, 0.45, 40),
        thresholds(0.2, 0.3, 0.1, 45),   thresholds(0, 0, 0, 50),
        thresholds(0, 0.45, 0, 0),       thresholds(0.05, 0.05, 0.05, 35),
        thresholds(0.45, 0, 0.45, 61),
    };
    int found = 0;
    for (std::size_t d = 0; d < drives.size(); ++d) {
        ab::RecordingPlan plan;
        plan.durationMs = 30000;
        plan.creationFileTime = ab::fileTimeFromCivil({});
        plan.fps = 10;
        plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 700, 10);
        ab::DriveOptions drive;
        drive.durationMs = plan.durationMs;
        drive.winding = true;  // speeds that vary, crossing the limits
        drive.routeOffsetMs = static_cast<std::uint32_t>(d) * 60000;
        drive.events = drives[d];
        plan.telemetry = ab::driveTelemetry(drive);
        const QString path = dir.filePath(QString::number(d) + "_SAVE.asf");
        ASSERT_TRUE(ab::writeFile(path.toStdString(), ab::buildRecording(plan).bytes));

        TAsfFileInfo records;
        ASSERT_EQ(TGetGPSFromASF().GetGpsInfo(path, records), 0);
        recording::SpeedAndG values;
        ASSERT_EQ(TGetGPSFromASF().GetSpeedAndG(path, values), 0);
        for (const EventThresholds& t : settings) {
            const std::vector<ListEventKind> listKinds =
                DetectListEvents(*records.GSensorInfoList, t);
            EXPECT_EQ(DetectListEvents(values.G, t), listKinds) << d;
            const ReportDetection full = DetectReportEvents(records, t);
            const ReportDetection lean = DetectReportEvents(values, t);
            EXPECT_EQ(lean.Counts, full.Counts) << d;
            EXPECT_EQ(lean.Events, full.Events) << d;
            found += full.Counts.Total() + static_cast<int>(listKinds.size());
        }
    }
    EXPECT_GT(found, 20);
}

}  // namespace kestrova::catalogue
