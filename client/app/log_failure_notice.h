// Tells the operator on screen, once a run, that the log files cannot be written (a full disk, a quota, a
// file size limit): a box that does not hold the program, which goes on without its log.
//
//   installLogFailureNotice(logWriter->writer());   // once the application object exists
#pragma once

#include <QString>

#include <string>

class QCustomMessageBox;

namespace vms_common::logger {
class LogThread;
}

// The writer's failure, from its thread, becomes the box on the UI thread; the failure also goes to the
// standard error stream, as the log cannot take it.
void installLogFailureNotice(vms_common::logger::LogThread& writer);

// The box's text for the file that could not be written and the error number.
QString logFailureNoticeText(const std::string& path, int error);

// Shows the box, not modal, deleted when closed (UI thread).
QCustomMessageBox* showLogFailureNotice(const std::string& path, int error);
