#pragma once

#include <QString>
#include <string>

// The recording list as the period dialog reads it: every record of the list form's file list,
// in its order (by date text, then full path), deleted records included. A record's index is
// its "file_id". The list form implements this.
class RecordingRows {
public:
    virtual ~RecordingRows() = default;

    [[nodiscard]] virtual int RecordCount() const = 0;
    // The recording's start "YYYY/MM/DD hh:mm:ss" for fileId 0 .. RecordCount() - 1.
    [[nodiscard]] virtual QString RecordDateText(int fileId) const = 0;
    // The recording's full path, as text: for showing and for the log.
    [[nodiscard]] virtual QString RecordFullPath(int fileId) const = 0;
    // The same path in the file system's own bytes, which is what opens the file: a name that is
    // not valid UTF-8 has no text that gives its bytes back.
    [[nodiscard]] virtual std::string RecordNativePath(int fileId) const = 0;
};
