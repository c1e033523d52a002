// What the steps of the video export dialog share besides their own widgets, given to each step when the
// dialog makes it:
//
//   VideoExportCallbacks  the controller's answers to the dialog: a new path, a new size asked for, the
//                         range buttons, the person list, the user's scheme and the folder choice
//   VideoExportContext    the dialog's window and form, the operator's rights, those callbacks, the user
//                         scheme's collection and the check of every step together
//
// A step that reads another's choice (the range reads the format and the export list; the destination the
// format, the range's start and the export list) takes that step at construction as well.
//
// UI thread only, as the dialog.
#pragma once

#include <functional>
#include <string>

class ExportUserScheme;
class QString;
class QWidget;
class Ui_foVideoExportDlg;

namespace vms_common::kova_core {
class TPersonList;
}
namespace vms_common::kova_core_client {
class OperatorRights;
}

// Installed by the controller once before the dialog's init; each call site skips an empty one.
struct VideoExportCallbacks {
    std::function<void(const std::string& path)> onExportPathChanged;
    // Asked for a new size estimate (native format only).
    std::function<void()> onRangeChanged;
    std::function<void()> onUseTrackbarTime;
    std::function<void()> onResetRange;
    std::function<void()> onGetFullRange;
    // The person database's list, sorted by reference (the live mode binds the person list holder's
    // sortedByReference); read under the list's lock to fill the person choice.
    std::function<vms_common::kova_core::TPersonList*()> personList;
    // The id of the logged-in user's scheme, set by the controller before each opening.
    std::string userSchemeId;
    // Chooses a folder for the folder button, starting in the given one; "" when cancelled. A directory-only
    // folder dialog by default.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
};

struct VideoExportContext {
    // The dialog: the parent of the location menus and the folder choice.
    QWidget& window;
    // The dialog's form, set up before the steps are made.
    Ui_foVideoExportDlg& form;
    // The logged-in operator's rights, read as the operator chooses and writes.
    const vms_common::kova_core_client::OperatorRights& rights;
    const VideoExportCallbacks& callbacks;
    // The scheme's export folder the destination proposes.
    const ExportUserScheme& userScheme;
    // Shows every step's checks and enables OK only for an export that can start.
    std::function<void()> validate;
};
