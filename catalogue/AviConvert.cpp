/*
 * Converts the chosen recordings of a list to AVI files with ffmpeg, one row after the other. Each
 * recording is first unscrambled into a private temporary folder; the bitrate and frame rate read
 * from that copy set the encoder's arguments. The encoder writes to a partial file beside the
 * target, which takes the target's name only after a good exit and a check of its structure. Copy
 * and partial file are deleted on the way out of each step, whatever the result. The job runner
 * supplies the stop request, asked between rows and polled while the encoder runs.
 */
#include "catalogue/AviConvert.h"

#include "catalogue/SafeFile.h"
#include "frame/DriveCheck.h"
#include "frame/JobRunner.h"
#include "frame/Mylog.h"
#include "platform/Codepage.h"
#include "recording/AsfPacket.h"
#include "recording/Asffileencode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace kestrova::catalogue {

namespace avi {

namespace {

// Bounds what a failure can put in the log: older lines are dropped as new ones arrive.
constexpr int KeptOutputLines = 20;
constexpr int StopPollMs = 100;

// Little-endian, so the loop starts at the last byte, the highest one: 10 27 (hex) gives 0x27,
// then 0x2710 = 10000. At most 8 bytes fit the result.
std::uint64_t readLe(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The explicit protocol and absolute path keep ffmpeg from reading a name with a colon as a
// protocol, or one with a leading dash as an option.
QString fileArgument(const QString& path) {
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

// Literals here are UTF-8, while the log and the job title take text in the ANSI code page;
// convert before joining them with native bytes.
std::string ansi(const char* utf8) { return kestrova::platform::toAnsi(QString::fromUtf8(utf8)); }

// What a terminal shows of one line of the encoder's output: its progress is printed over itself
// with carriage returns, so only the text after the last one (the line's end aside) stays.
QString shownText(QByteArray line) {
    while (line.endsWith('\r')) line.chop(1);
    // Trailing returns are already gone, so "frame=1\rframe=2\r" yields "frame=2" and not an empty
    // text.
    const qsizetype cr = line.lastIndexOf('\r');
    if (cr >= 0) line.remove(0, cr + 1);
    return QString::fromLocal8Bit(line).trimmed();
}

// Cuts the copy of a recording that was cut short back to its last whole data packet: the walk
// could not restore a packet the file holds only in part, and its frame is broken anyway.
void cutToWholePackets(const std::string& copy) {
    // Any failure here leaves the copy as it is, and the encoder then gets it uncut.
    const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    struct stat info {};
    std::uint8_t head[kestrova::recording::HeaderHeadSize];
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head)) {
        // Packets start right after the data object's head, so whole packets are counted from
        // there and not from the start of the file.
        const std::int64_t first =
            static_cast<std::int64_t>(kestrova::recording::dataObjectOffset(head)) +
            static_cast<std::int64_t>(kestrova::recording::DataHeadSize);
        const std::int64_t size = info.st_size;
        if (size > first) {
            // Integer division drops the partial packet. With packets of 100 bytes starting at
            // 1000, a size of 1350 gives 1000 + 350 / 100 * 100 = 1300; a size of 1300 stays
            // untouched.
            const std::int64_t whole = first + (size - first) / TAsfFileEncode::AsfPacketSize *
                                                   TAsfFileEncode::AsfPacketSize;
            if (whole < size) (void)::ftruncate(fd, whole);
        }
    }
    ::close(fd);
}

}  // namespace

// Walks the chain of top-level RIFF chunks, reading only their heads, and accepts the file only if
// the last chunk ends exactly at the file's end. This catches a file whose lengths were never
// completed or whose tail is lacking; the streams inside are not examined. An empty file or a
// symbolic link fails.
bool AviFileIsWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info {};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    const std::int64_t size = info.st_size;
    std::int64_t offset = 0;
    while (whole && offset < size) {
        std::uint8_t head[12];
        whole = size - offset >= static_cast<std::int64_t>(sizeof head) &&
                ::pread(fd, head, sizeof head, offset) == static_cast<ssize_t>(sizeof head);
        if (!whole) break;
        // A large AVI continues in further RIFF chunks, whose form is AVIX; only the first one is
        // AVI.
        const char* const form = offset == 0 ? "AVI " : "AVIX";
        const auto length = static_cast<std::int64_t>(readLe(head + 4, 4));
        whole =
            std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, form, 4) == 0 && length >= 4;
        // The length leaves out the 8 bytes of tag and length but includes the form, hence the
        // minimum of 4 above. Chunks are padded to even size: a length of 1001 advances by 8 +
        // 1001 + 1 = 1010. Since each pass advances by at least 12, the loop ends.
        offset += 8 + length + (length & 1);
        whole = whole && offset <= size;
    }
    ::close(fd);
    return whole;
}

bool GetVideoExtStreamProp(const std::string& path, ExtStreamProp& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        // The block is read from a fixed offset and a short read counts as failure, so a caller
        // never evaluates a partly filled buffer.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), ExtStreamPropOffset);
        ok = got == static_cast<ssize_t>(buffer.size());
    }
    ::close(fd);
    if (!ok)
        kestrova::frame::LogDebugLine("TListControl::GetVideoExtStreamProp " + ansi("エラー:") +
                                      path);
    return ok;
}

// Each rate falls back to its default in Rates on its own, so a recording with one unusable value
// still keeps the other.
Rates RatesOf(std::span<const std::uint8_t> properties) {
    Rates rates;
    if (properties.size() < ExtStreamPropSize) return rates;
    const auto bitrate = static_cast<std::uint32_t>(readLe(properties.data() + 40, 4));
    // A bitrate below 1000 would become 0k for the encoder, so the default stays; 1500999 gives
    // 1500.
    if (bitrate / 1000 > 0) rates.bitrateK = static_cast<int>(bitrate / 1000);
    const std::uint64_t timePerFrame = readLe(properties.data() + 76, 8);
    if (timePerFrame > 0) {
        // The time per frame is in units of 100 ns and the fraction is cut, not rounded: 333333
        // gives 30.00003 and so 30, 333667 gives 29.97 and so 29. The range check comes before the
        // cast because converting an out-of-range double to int is undefined.
        const double fps = std::trunc(1.0 / (static_cast<double>(timePerFrame) / 10000000.0));
        if (std::isfinite(fps) && fps >= 1.0 && fps <= MaxFrameRate)
            rates.frameRate = static_cast<int>(fps);
    }
    return rates;
}

// The options after the input apply to the output. With -n ffmpeg refuses an existing output
// instead of asking, and -nostdin keeps it from waiting for keys. The format is named explicitly
// because the partial file's .part ending would not tell ffmpeg it is an AVI.
QStringList EncoderArguments(const QString& input, const QString& output, const Rates& rates) {
    return {QStringLiteral("-nostdin"), QStringLiteral("-n"),
            QStringLiteral("-i"),       fileArgument(input),
            QStringLiteral("-vcodec"),  QStringLiteral("wmv2"),
            QStringLiteral("-vb"),      QString::number(rates.bitrateK) + u'k',
            QStringLiteral("-r"),       QString::number(rates.frameRate),
            QStringLiteral("-f"),       QStringLiteral("avi"),
            fileArgument(output)};
}

// Digits 20230501 give AVI_20230501; a date without usable digits gives an empty name, which the
// job treats as a folder that cannot be made.
std::string DayFolderName(const QString& dateText) {
    const std::string digits = DayDigits(dateText);
    return digits.empty() ? std::string() : "AVI_" + digits;
}

// Cuts the last four characters whatever they are: 20230501_073000.asf becomes
// 20230501_073000.AVI. A name of four characters or fewer leaves just .AVI.
std::string AviFileName(const std::string& recordingName) {
    const std::size_t keep = recordingName.size() > 4 ? recordingName.size() - 4 : 0;
    return recordingName.substr(0, keep) + ".AVI";
}

QString FindEncoder() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

// Runs the encoder to its end inside a local event loop, so the program's windows stay responsive.
// On return the process is no longer running, so the caller may judge or delete its output file.
EncoderOutcome RunEncoder(const QString& program, const QStringList& arguments,
                          const std::function<bool()>& stopRequested) {
    EncoderOutcome outcome;
    QProcess process;
    // ffmpeg reports on the error channel; merging puts its messages into the lines kept for the
    // log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(arguments);
    QByteArray pending;
    const auto takeOutput = [&] {
        pending += process.readAll();
        qsizetype newline = 0;
        while ((newline = pending.indexOf('\n')) >= 0) {
            outcome.lastLines.append(shownText(pending.left(newline)));
            pending.remove(0, newline + 1);
            while (outcome.lastLines.size() > KeptOutputLines) outcome.lastLines.removeFirst();
        }
        // A line without end (progress printed over itself) keeps its last state only.
        if (pending.size() > 4096) {
            // The search starts one before the end so that a return closing the buffer is not
            // taken as the start of an empty state: "a\rb\r" keeps "b\r". Without any return only
            // the last 1024 bytes stay, which bounds the memory.
            const qsizetype cr = pending.lastIndexOf('\r', pending.size() - 2);
            pending = cr >= 0 ? pending.mid(cr + 1) : pending.right(1024);
        }
    };
    // Declared after the process and used as context of the connections: it is destroyed first, so
    // no handler runs on locals that are already gone.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyRead, &loop, takeOutput);
    QObject::connect(&process, &QProcess::finished, &loop, [&loop] { loop.quit(); });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    bool stopped = false;
    QTimer poll;
    poll.setInterval(StopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The flag keeps the kill to one time; the loop then ends through the finished signal that
        // follows it.
        if (!stopped && stopRequested()) {
            stopped = true;
            process.kill();
        }
    });
    process.start();
    if (!process.waitForStarted()) {
        kestrova::frame::LogErrorLine("encoder did not start: " +
                                      kestrova::platform::toAnsi(process.errorString()));
        return outcome;
    }
    poll.start();
    // A very short run can already be over after the wait for the start. Its finished signal would
    // have come before the loop ran, and the quit would be lost, so the loop is entered only while
    // the process lives.
    if (process.state() != QProcess::NotRunning) loop.exec();
    poll.stop();
    if (process.state() != QProcess::NotRunning) {
        // The loop ended while the encoder still ran: the program is quitting (which ends every
        // loop), or stop was pressed just now. Either way the encoder was stopped, not failed.
        stopped = true;
        process.kill();
        process.waitForFinished(-1);
    }
    // Collects what arrived after the last readyRead; an unfinished last line is then added too,
    // so up to 21 lines can come back.
    takeOutput();
    if (!pending.isEmpty()) outcome.lastLines.append(shownText(pending));
    outcome.kind = stopped ? EncoderOutcome::Kind::Stopped : EncoderOutcome::Kind::Finished;
    outcome.normalExit = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

ConvertResult ConvertAsfToAvi(const QString& encoder, const std::string& copy,
                              const std::string& target, kestrova::frame::JobRunner& job) {
    if (!IsPathDriveReady(safefile::ToText(copy))) return ConvertResult::NotStarted;
    ExtStreamProp properties{};
    const Rates rates = GetVideoExtStreamProp(copy, properties) ? RatesOf(properties) : Rates{};

    const std::size_t slash = target.rfind('/');
    // The partial file lies in the target's own folder so that the final rename stays within one
    // file system and needs no copying.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    char name[48];
    std::snprintf(name, sizeof name, ".kestrova-%08x.AVI.part",
                  static_cast<unsigned>(QRandomGenerator::global()->generate()));
    const std::string partial = safefile::Join(folder, name);

    const EncoderOutcome outcome = RunEncoder(
        encoder, EncoderArguments(safefile::ToText(copy), safefile::ToText(partial), rates),
        [&job] { return job.StopRequested(); });
    if (outcome.kind == EncoderOutcome::Kind::NotStarted) return ConvertResult::NotStarted;
    struct stat info {};
    const bool made =
        ::stat(partial.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    // Tested before success: once a stop is noted, even a complete file is discarded.
    if (outcome.kind == EncoderOutcome::Kind::Stopped) {
        safefile::RemoveFile(partial);
        kestrova::frame::LogInfoLine("AVI conversion stopped, nothing written: " + target);
        return ConvertResult::Stopped;
    }
    std::string error;
    const bool exitedWell = outcome.normalExit && outcome.exitCode == 0;
    // Exit code 0 alone does not suffice; the file must exist, be non-empty and have a whole chunk
    // chain before it may replace an older target.
    if (exitedWell && made && AviFileIsWhole(partial)) {
        if (safefile::RenameOver(partial, target, error)) return ConvertResult::Converted;
        safefile::RemoveFile(partial);
        kestrova::frame::LogErrorLine("AVI file not replaced: " + error);
        return ConvertResult::NotReplaced;
    }
    safefile::RemoveFile(partial);
    if (exitedWell && made) {
        kestrova::frame::LogErrorLine("encoder left an incomplete AVI file (" +
                                      std::to_string(info.st_size) + " bytes) for " + target);
    } else {
        kestrova::frame::LogErrorLine(
            "encoder failed (" + std::string(outcome.normalExit ? "exit " : "ended by signal ") +
            std::to_string(outcome.exitCode) + ") for " + target);
    }
    for (const QString& line : outcome.lastLines) {
        if (!line.isEmpty()) kestrova::frame::LogErrorLine("  " + kestrova::platform::toAnsi(line));
    }
    return ConvertResult::Failed;
}

}  // namespace avi

// Handles the rows strictly in order and reports each failure as it happens. A failed row is
// skipped and the rest go on, but an encoder that cannot be started ends the job.
ConvertExit RunConvertJob(const IJobRows& rows, RowSelection selection,
                          const std::string& destination, int maximum, QString& lastTarget,
                          const std::function<void()>& repaint) {
    const QString encoder = avi::FindEncoder();
    if (encoder.isEmpty()) {
        kestrova::frame::LogErrorLine("no AVI encoder (ffmpeg) on the PATH");
        ShowJobMessage(9);
        return ConvertExit::NoEncoder;
    }
    kestrova::frame::LogInfoLine("AVI encoder: " + kestrova::platform::toAnsi(encoder));

    // Outside the try block so that the handler below can still hide it; the temporary folder,
    // inside the block, is already removed by then.
    kestrova::frame::JobRunner job(avi::ansi("AVI変換中...."));
    try {
        // Private to this user (mode 0700) and removed with everything in it at the end.
        QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/KestrovaTemp-XXXXXX"));
        TAsfFileEncode unscrambler;
        int converted = 0;
        QString day;
        std::string folder;
        for (int i = 0; i < rows.JobRowCount(); ++i) {
            // Progress counts finished conversions only; skipped and failed rows do not advance
            // it.
            if (job.Step(converted, maximum)) {
                job.Hide();
                repaint();
                return ConvertExit::Stopped;
            }
            JobRow row;
            if (!rows.JobRowAt(i, row) || !Selected(row, selection)) continue;
            const QString rowDay = row.dateText.left(10);
            // The day folder is worked out again only when the date changes from the previous
            // chosen row; the empty test covers the first one, even if its date text is empty.
            if (rowDay != day || folder.empty()) {
                day = rowDay;
                const std::string name = avi::DayFolderName(rowDay);
                folder = name.empty() ? std::string() : safefile::Join(destination, name);
                if (folder.empty() || !safefile::MakeFolder(folder)) {
                    ShowJobMessage(9);
                    break;
                }
            }
            const std::string target =
                safefile::Join(folder, avi::AviFileName(safefile::FileNamePart(row.nativePath)));
            if (safefile::Exists(target)) {
                lastTarget = safefile::ToText(target);
                // Replaced only once the new file is complete.
                if (ShowJobMessage(10) != 1) continue;
                // Asked before the long conversion, so a hopeless row costs no time; a rename that
                // fails later still comes back as NotReplaced.
                if (!safefile::Replaceable(target)) {
                    kestrova::frame::LogErrorLine(
                        "AVI file skipped, the old one cannot be replaced: " + target);
                    ShowJobMessage(11);
                    continue;
                }
            }
            if (!temporary.isValid()) {
                kestrova::frame::LogErrorLine("no temporary folder for the conversion: " +
                                              kestrova::platform::toAnsi(temporary.errorString()));
                ShowJobMessage(9);
                continue;
            }
            char name[32];
            std::snprintf(name, sizeof name, "%u.ASF",
                          static_cast<unsigned>(QRandomGenerator::global()->bounded(10000000)));
            const std::string copy = safefile::Join(safefile::ToNative(temporary.path()), name);
            const std::string& source = row.nativePath;
            // The copying leaves the calling thread, and the call returns its result code, so the
            // captured references outlive their use.
            const int code = job.RunOffThread<int>([&unscrambler, &source, &copy] {
                return unscrambler.CreateEncodeFile(source, copy);
            });
            if (code == TAsfFileEncode::ShortRead) {
                // The recording ends before the end its header gives (the recorder lost power):
                // every packet it holds is restored in the copy, and that part is converted.
                kestrova::frame::LogInfoLine("recording cut short, converting the part it holds: " +
                                             source);
                avi::cutToWholePackets(copy);
            } else if (code != TAsfFileEncode::Ok) {
                kestrova::frame::LogErrorLine("unscrambled copy failed (" + std::to_string(code) +
                                              "), not converted: " + source);
                safefile::RemoveFile(copy);
                ShowJobMessage(9);
                continue;
            }
            const avi::ConvertResult result = avi::ConvertAsfToAvi(encoder, copy, target, job);
            // Deleted after each row whatever the result, so the temporary folder holds no more
            // than one recording at a time.
            safefile::RemoveFile(copy);
            if (result == avi::ConvertResult::NotStarted) {
                ShowJobMessage(9);
                job.Hide();
                return ConvertExit::EncoderFailed;
            }
            if (result == avi::ConvertResult::Failed) {
                ShowJobMessage(9);
                continue;
            }
            if (result == avi::ConvertResult::NotReplaced) {
                ShowJobMessage(11);
                continue;
            }
            if (result == avi::ConvertResult::Stopped) {
                // Also when this was the last row: a stopped run never reports completion.
                job.Hide();
                repaint();
                return ConvertExit::Stopped;
            }
            if (result == avi::ConvertResult::Converted) ++converted;
        }
        job.Hide();
        ShowJobMessage(42);
        repaint();
        return ConvertExit::Done;
    } catch (const std::exception& e) {
        job.Hide();
        kestrova::frame::LogBoxLine(
            avi::ansi("AVIファイルの作成が失敗しました。 エラー:") + e.what(), 2);
        return ConvertExit::Exception;
    }
}

}  // namespace kestrova::catalogue
