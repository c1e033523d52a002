// VideoExportDestinationStep: the destination of the video export dialog: the folder (chosen, typed, or the
// user scheme's export folder), the optional per-person sub-folder, the optional compressed and
// password-protected archive, the sizes (data to write, free space at the destination, the medium) and the
// destination's checks: a path too long for a file of the export, a data size over the limit, an optical
// disc, a title shortened to fit a file name. A new path is told to the controller's onExportPathChanged; a
// new size says changed(), and the dialog checks every choice again.
//
// Texts are UTF-8; sizes in bytes (shown in MiB). UI thread only.
#pragma once

#include "client/export/video/export_format.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>

class QLabel;
class Ui_foVideoExportDlg;
class VideoExportDeviceStep;
class VideoExportFormatStep;
class VideoExportRangeStep;
struct VideoExportContext;

class VideoExportDestinationStep : public QObject {
    Q_OBJECT

public:
    static constexpr uint64_t kCompressLimit = 2097152000;  // 2000 MiB: no compressed folder from here on
    static constexpr uint64_t kDataSizeLimit = 107374182400;  // 100 GiB
    static constexpr size_t kDestinationLimit = 250;  // bytes of a destination file's path

    // The context and the steps are the dialog's and outlive the step: the names of the export's files
    // depend on the format, the range's start and the devices exported.
    VideoExportDestinationStep(const VideoExportContext& context, const VideoExportFormatStep& format,
                               const VideoExportRangeStep& range, const VideoExportDeviceStep& devices);

    // The person sub-folder as the client option "EnablePersonExportPath" allows; once, from the dialog's init.
    void init();
    // Clears the sizes, the warning and the title of one export; the paths and the compressed-folder box keep
    // their last values.
    void reset();
    // Before each opening: no password yet, its field as the compressed-folder box says.
    void prepare();
    void retranslate();
    // The texts of the format, and its size unknown until the servers answer.
    void applyFormat(ExportFormat format);

    // The right "ExportPathSelection": whether the path field and its folder button are enabled.
    void setExportPathSelectable(bool selectable);
    void setExportPath(const std::string& path);
    std::string exportPath() const;
    const std::string& baseExportPath() const { return baseExportPath_; }
    // The loaded handler of the user scheme's collection: the export folder of the user's scheme (its first
    // "%userprofile%/" becoming the home folder), or the documents folder, becomes the base path.
    void applyUserSchemeExportPath();
    // The person choice filled again from the controller's personList.
    void fillPersonList();
    // The chosen person's reference while the person box is checked, else empty.
    std::string personExportReference() const;

    void setMediumType(const std::string& medium);
    // Bytes free at the destination as the controller found them; 0 is unknown.
    void setFreeSpace(uint64_t bytes);
    // Bytes the native export will write, as the servers answered; ignored (0) in the clip format.
    void setDataSize(uint64_t bytes);
    uint64_t freeSpace() const { return freeSpace_; }
    uint64_t dataSize() const { return dataSize_; }
    // The destination is an optical disc (true), which the export does not write: the warning line shows
    // "Export to CD/DVD not supported" until the controller reports another destination (false).
    void showWarning(bool show);
    // The text the export's folder (and clip files) are named with after the time stamp; empty for none.
    void setNameSuffix(const std::string& suffix);
    // Whether the export will shorten a name built from that text to fit the file system.
    bool isNameShortened() const;

    bool isCompressedFolder() const;
    std::string password() const;
    // No compressed folder for a native export of kCompressLimit bytes or more.
    void updateCompressedFolderState();

    // Shows the destination's checks (the warning line, the sizes' colours, the shortened-title note); true
    // when they let the export start.
    bool check();

signals:
    // A size changed.
    void changed();

private:
    bool isDestinationValid() const;
    // Whether a file of the export (one per device, named as the export names it) would have a path longer
    // than kDestinationLimit bytes.
    bool isDestinationPathTooLong() const;
    void applyPersonExportPath();
    void chooseExportPath();
    void exportPathEdited();
    void compressedFolderClicked();

    const VideoExportContext& context_;
    const VideoExportFormatStep& format_;
    const VideoExportRangeStep& range_;
    const VideoExportDeviceStep& devices_;
    Ui_foVideoExportDlg& form_;
    uint64_t freeSpace_ = 0;
    uint64_t dataSize_ = 0;
    // The controller reported an optical disc as the destination (showWarning(true)).
    bool opticalWarning_ = false;
    std::string baseExportPath_;
    std::string nameSuffix_;
    // Below the destination in the warning's place, shown while no warning is: the title is shortened.
    QLabel* nameNote_ = nullptr;  // Owned by the form.
};
