// Feeds arbitrary bytes to the recording scan as the one recording of a card folder: the header
// fields (creation date, play duration) and, for an event recording's name, its classification.
#include "FuzzSupport.h"
#include "catalogue/FileList.h"
#include "frame/AppGlobals.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>

using kestrova::fuzz::check;

namespace {

// Reads from the highest address down, so p[0] ends up as the lowest byte: the bytes 34 12 (hex)
// give 0x12 and then 0x1234. The caller must have checked that the bytes are there, and at most
// eight fit the result.
std::uint64_t littleEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The date text of a FILETIME worked out with Qt's calendar.
QString expectedDateText(std::uint64_t fileTime) {
    if ((fileTime >> 63) != 0) {
        return QStringLiteral("0000/00/00 00:00:00");
    }
    const std::uint64_t ms = fileTime / 10'000;
    const QDate date = QDate(1601, 1, 1).addDays(static_cast<qint64>(ms / 86'400'000));
    // The text's year has four digits: a later date reads as no date at all.
    if (date.year() > 9999) return QStringLiteral("0000/00/00 00:00:00");
    const std::uint64_t inDay = ms % 86'400'000;
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             static_cast<int>(inDay / 3'600'000),
                             static_cast<int>(inDay / 60'000 % 60),
                             static_cast<int>(inDay / 1000 % 60));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestrova::fuzz::ScratchVolumes volumes;
    static const QString card = [] {
        const QString folder = kestrova::fuzz::scratchFolder() + QStringLiteral("/card");
        QDir().mkpath(folder);
        kestrova::platform::setVolumes(&volumes);
        AppPath = kestrova::fuzz::scratchFolder();
        return folder;
    }();
    // An event recording's name sends the file through the classification as well.
    const bool event = size > 0 && (data[0] & 1) != 0;
    const QString name = event ? QStringLiteral("20230102_SAVE.asf") : QStringLiteral("rec.asf");
    QDir(card).removeRecursively();
    QDir().mkpath(card);
    if (!kestrova::fuzz::writeBytes(card + '/' + name, kestrova::fuzz::asText(data, size))) {
        return 0;
    }

    TFileList list;
    ScanFileCount = 0;
    list.CreateList(card, 2);
    check(ScanFileCount == 1, "the one recording name is counted");
    if (size == 0) {
        check(list.Count() == 0, "an empty file is not listed");
        return 0;
    }
    check(list.Count() == 1, "the recording is listed");
    const TFindData& found = *list.Get(0);
    check(found.FullPath == card + '/' + name, "the full path is the folder and the name");
    const QString date =
        size >= kestrova::catalogue::CreationDateOffset + 8
            ? expectedDateText(littleEndian(data + kestrova::catalogue::CreationDateOffset, 8))
            : QStringLiteral("0000/00/00 00:00:00");
    check(found.DateText == date, "the date text is the creation date's calendar time");
    const auto duration = size >= kestrova::catalogue::PlayDurationOffset + 4
                              ? static_cast<std::uint32_t>(
                                    littleEndian(data + kestrova::catalogue::PlayDurationOffset, 4))
                              : 0U;
    check(found.PlayDuration == duration, "the play duration is the header's low 32 bits");
    check(found.LengthText == QString::asprintf("00:%02u:%02u", duration / 600'000'000U,
                                                duration / 10'000'000U % 60U),
          "the length text is minutes and seconds of the duration");
    check(event || found.EventText.isEmpty(), "only an event recording is classified");
    return 0;
}
