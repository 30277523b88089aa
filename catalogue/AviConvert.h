#pragma once

#include "catalogue/JobRows.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kestrova::frame {
class JobRunner;
}

namespace kestrova::catalogue {

namespace avi {

// The fixed part of the video stream's Extended Stream Properties Object, which the recorder
// writes at this place of every recording.
inline constexpr std::int64_t ExtStreamPropOffset = 310;
inline constexpr std::size_t ExtStreamPropSize = 88;
using ExtStreamProp = std::array<std::uint8_t, ExtStreamPropSize>;

inline constexpr int DefaultBitrateK = 1024;
inline constexpr int DefaultFrameRate = 20;
inline constexpr int MaxFrameRate = 1000;

struct Rates {
    int bitrateK = DefaultBitrateK;
    int frameRate = DefaultFrameRate;
};

// The 88 bytes at ExtStreamPropOffset of a recording; false when the file cannot be opened or
// holds fewer bytes there.
bool GetVideoExtStreamProp(const std::string& path, ExtStreamProp& buffer);
// Bit rate (kbit/s) and frame rate from the properties: data bitrate / 1000 and
// 1 / (average time per frame in s), truncated; a bit rate of 0, or an average time per frame of
// 0 or outside 1 .. MaxFrameRate frames per second, takes the default.
Rates RatesOf(std::span<const std::uint8_t> properties);

// The encoder's arguments: never overwrite, no console input, the input, WMV2 video at the
// rates, AVI out. Paths become one argument each, absolute and with the "file:" prefix, so no
// name is read as an option or a protocol.
QStringList EncoderArguments(const QString& input, const QString& output, const Rates& rates);

// "AVI_" + the row's eight date digits; empty when the date text has none.
std::string DayFolderName(const QString& dateText);
// The recording's file name without its last four characters, + ".AVI".
std::string AviFileName(const std::string& recordingName);

// The encoder program on the PATH ("ffmpeg"); empty when there is none.
QString FindEncoder();

struct EncoderOutcome {
    enum class Kind { NotStarted, Finished, Stopped } kind = Kind::NotStarted;
    bool normalExit = false;
    int exitCode = -1;
    QStringList lastLines;  // the last lines it printed (of a line printed over itself with
                            // carriage returns, the text after the last one)
};
// Runs the encoder without a shell, standard input the null device, its output read and thrown
// away as it comes (the last lines kept). Waits in a local event loop; when stopRequested turns
// true, or the loop is ended from outside (the program quits), the encoder is killed and reaped
// and the outcome is Stopped.
EncoderOutcome RunEncoder(const QString& program, const QStringList& arguments,
                          const std::function<bool()>& stopRequested);

// Whether the AVI file at path is whole: RIFF chunks ("AVI " first, "AVIX" after it) that cover
// the file exactly, each as long as its header says. An encoder that could not write its end (a
// full disk) can exit with 0 and leave a file cut short, whose first chunk claims more bytes than
// the file holds.
bool AviFileIsWhole(const std::string& path);

// How the conversion of one recording went.
enum class ConvertResult { NotStarted, Failed, Stopped, NotReplaced, Converted };
// Encodes the unscrambled copy into target: into a temporary name beside it first, renamed over
// target only when the encoder exited normally with 0 and left a whole AVI file (NotReplaced
// when target refuses it).
ConvertResult ConvertAsfToAvi(const QString& encoder, const std::string& copy,
                              const std::string& target, kestrova::frame::JobRunner& job);

}  // namespace avi

enum class ConvertExit { Nothing, NoEncoder, Done, EncoderFailed, Stopped, Exception };

// Converts the selected rows into "AVI_" + YYYYMMDD folders below destination, under the
// progress box ("AVI変換中...."), each through an unscrambled copy in a private temporary
// folder. Shows message 9 for a missing encoder, a failed day folder (then 42), a row that
// cannot be unscrambled or converted (the run goes on) and an encoder that cannot start (the run
// ends); 11 for an old AVI file that cannot be replaced (the run goes on); 42 at the end;
// a recording cut short is converted as far as its whole packets go;
// repaint after a full run, a day-folder failure and a stop.
ConvertExit RunConvertJob(const IJobRows& rows, RowSelection selection,
                          const std::string& destination, int maximum, QString& lastTarget,
                          const std::function<void()>& repaint);

}  // namespace kestrova::catalogue
