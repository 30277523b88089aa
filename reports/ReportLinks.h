#pragma once

class QWidget;

// What the report dialogs need from the rest of the program.

// The main window's report icon (Image2Screen): disabled while the period dialog or a report
// shows, so that no second report can start. The main window registers it; null unregisters.
void SetReportIcon(QWidget* icon);
void EnableReportIcon(bool enabled);

// True while a long job (scan, copy, deletion, conversion, report build) runs under the progress
// box. Long jobs pump window messages between their steps, so a click can reach an entry point
// in the middle of one; entry points that would start another job do nothing then.
bool LongJobRunning();
