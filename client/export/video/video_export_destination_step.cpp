/*
 * Keeps the export's folder, sizes and title in step with the form and judges whether they let an
 * export start. A folder from the user's scheme or the folder button becomes baseExportPath_, from
 * which applyPersonExportPath derives the shown path and tells the controller. Reported sizes, an
 * optical disc or a title are stored first and then lead to a new check, through changed() or
 * context_.validate. check() works from these stored values and from what the format, range and
 * device steps hold at that moment. A size of 0 stands for unknown.
 */
#include "client/export/video/video_export_destination_step.h"

#include "client/export/video/export_names.h"
#include "client/export/video/export_person_choice.h"
#include "client/export/video/export_user_scheme.h"
#include "client/export/video/video_export_colours.h"
#include "client/export/video/video_export_context.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_layout.h"
#include "client/export/video/video_export_range_step.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/system/datetime/date_time.h"

#include "ui_video_export_dialog.h"

#include <QLabel>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

VideoExportDestinationStep::VideoExportDestinationStep(const VideoExportContext& context,
                                                       const VideoExportFormatStep& format,
                                                       const VideoExportRangeStep& range,
                                                       const VideoExportDeviceStep& devices)
    : context_(context), format_(format), range_(range), devices_(devices), form_(context.form)
{
    connect(form_.btChooseExportPath, &QPushButton::clicked, this, &VideoExportDestinationStep::chooseExportPath);
    connect(form_.edExportPath, &QLineEdit::editingFinished, this, &VideoExportDestinationStep::exportPathEdited);
    // The path is rebuilt whichever way the box goes: unticking it puts the plain base folder
    // back.
    connect(form_.cxPersonExportPath, &QCheckBox::clicked, this, [this](bool checked) {
        form_.cbPersonList->setVisible(checked);
        applyPersonExportPath();
    });
    connect(form_.cbPersonList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VideoExportDestinationStep::applyPersonExportPath);
    connect(form_.cxCreateCompressedFolder, &QCheckBox::clicked, this,
            &VideoExportDestinationStep::compressedFolderClicked);
    // The note shares the warning's cell: a warning keeps OK off, so the note matters only without one.
    nameNote_ = new QLabel(form_.laWarning->parentWidget());
    nameNote_->setObjectName(QStringLiteral("laNameShortened"));
    nameNote_->setText(TfoVideoExportDlg::tr("The title is shortened to fit a file name"));
    nameNote_->setAlignment(Qt::AlignCenter);
    nameNote_->setWordWrap(true);
    nameNote_->hide();
    videoExportAddInCellOf(nameNote_, form_.laWarning);
}

void VideoExportDestinationStep::init()
{
    form_.laWarning->hide();
    const bool personPaths = vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
        vms_common::kova_core_client::ClientOption::EnablePersonExportPath);
    form_.cxPersonExportPath->setVisible(personPaths);
    // Set by hand because no click has yet run the handler that shows or hides the list.
    form_.cbPersonList->setVisible(personPaths && form_.cxPersonExportPath->isChecked());
}

void VideoExportDestinationStep::reset()
{
    form_.laDataSizeValue->setText(QStringLiteral("-"));
    form_.laExportPathSizeValue->setText(QStringLiteral("-"));
    form_.laMediumTypeValue->setText(QStringLiteral("-"));
    form_.laWarning->hide();
    opticalWarning_ = false;
    // Goes back to unknown together with its label. setFreeSpace skips an equal value, so with the
    // old number kept, the same free space reported again would leave the dash standing.
    freeSpace_ = 0;
    nameSuffix_.clear();
    nameNote_->hide();
}

void VideoExportDestinationStep::prepare()
{
    // The compressed-folder box keeps its state between openings but the password does not, so one
    // export's password is not carried into the next.
    form_.edPassword->clear();
    form_.edPassword->setEnabled(form_.cxCreateCompressedFolder->isChecked());
}

void VideoExportDestinationStep::retranslate()
{
    // The note is made in code and is not part of the form, so its text has to be set again here.
    nameNote_->setText(TfoVideoExportDlg::tr("The title is shortened to fit a file name"));
}

void VideoExportDestinationStep::applyFormat(ExportFormat format)
{
    const bool clip = format == ExportFormat::Clip;
    form_.cxCreateCompressedFolder->setText(clip ? TfoVideoExportDlg::tr("Create compressed folder")
                                                 : TfoVideoExportDlg::tr("Create compressed folder (Max 2GB)"));
    form_.laExportPathSelection->setText(clip ? TfoVideoExportDlg::tr("Clip location selection")
                                              : TfoVideoExportDlg::tr("Export location selection"));
    // The size is unknown in either format until the servers answer for the current range and devices; it
    // is not asked again here.
    form_.laDataSizeValue->setText(QStringLiteral("-"));
    // With 0, isDestinationValid refuses a native export until setDataSize brings an answer, and
    // an answer equal to the former size still counts as new.
    dataSize_ = 0;
    form_.laExportDataSize->setEnabled(!clip);
    form_.laDataSizeValue->setEnabled(!clip);
    form_.laDataSizeMB->setEnabled(!clip);
}

void VideoExportDestinationStep::setExportPathSelectable(bool selectable)
{
    form_.edExportPath->setEnabled(selectable);
    form_.btChooseExportPath->setEnabled(selectable);
}

void VideoExportDestinationStep::setExportPath(const std::string& path)
{
    // setText raises no editingFinished, so a path set here is not reported back through
    // onExportPathChanged.
    form_.edExportPath->setText(QString::fromStdString(path));
}

std::string VideoExportDestinationStep::exportPath() const
{
    return form_.edExportPath->text().toUtf8().toStdString();
}

void VideoExportDestinationStep::applyUserSchemeExportPath()
{
    const std::string path = context_.userScheme.exportFolder(context_.callbacks.userSchemeId);
    baseExportPath_ = path.empty() ? kova::GetSpecialFolder(kova::SpecialFolderDocuments) : path;
    form_.edExportPath->setText(QString::fromStdString(baseExportPath_));
    // May add the person's sub-folder to the text just set, and tells the controller the final
    // path.
    applyPersonExportPath();
}

// Starts from baseExportPath_ and not from the shown text, so going from one person to another
// swaps the sub-folder instead of nesting it: with the base /data/out, reference P7 gives
// /data/out/P7 and then P8 gives /data/out/P8. A reference that is empty, or of which
// exportSafeName leaves nothing, gives the base folder itself.
void VideoExportDestinationStep::applyPersonExportPath()
{
    std::string path = baseExportPath_;
    if (form_.cxPersonExportPath->isChecked()) {
        // A reference of the person database names a sub-folder: only a safe name of it.
        const std::string reference = exportSafeName(personExportReference());
        if (!reference.empty()) {
            path = kova::IncludeTrailingPathDelimiter(baseExportPath_) + reference;
        }
    }
    form_.edExportPath->setText(QString::fromStdString(path));
    if (context_.callbacks.onExportPathChanged) {
        context_.callbacks.onExportPathChanged(path);
    }
}

void VideoExportDestinationStep::fillPersonList()
{
    fillExportPersonChoice(*form_.cbPersonList,
                           context_.callbacks.personList ? context_.callbacks.personList() : nullptr);
}

std::string VideoExportDestinationStep::personExportReference() const
{
    if (!form_.cxPersonExportPath->isChecked()) {
        return std::string();
    }
    // Without a current entry the data is an invalid QVariant and becomes an empty string, which
    // applyPersonExportPath takes as no sub-folder.
    return form_.cbPersonList->currentData().toString().toUtf8().toStdString();
}

void VideoExportDestinationStep::setMediumType(const std::string& medium)
{
    form_.laMediumTypeValue->setText(QString::fromStdString(medium));
}

void VideoExportDestinationStep::setFreeSpace(uint64_t bytes)
{
    // A repeated report stops here and causes no new round of checks.
    if (bytes == freeSpace_) {
        return;
    }
    freeSpace_ = bytes;
    // The shift divides by 1,048,576 and drops the rest: 1,572,864 bytes show as 1.
    form_.laExportPathSizeValue->setText(QString::number(bytes >> 20));
    emit changed();
}

void VideoExportDestinationStep::setDataSize(uint64_t bytes)
{
    // An answer that arrives while clips are chosen must not bring back a size that check() would
    // then judge.
    if (format_.exportFormat() == ExportFormat::Clip) {
        dataSize_ = 0;
        return;
    }
    if (bytes == dataSize_) {
        return;
    }
    dataSize_ = bytes;
    form_.laDataSizeValue->setText(QString::number(bytes >> 20));
    emit changed();
}

void VideoExportDestinationStep::showWarning(bool show)
{
    // Stored as well as shown, since check() uses the same label for other warnings and has to
    // know whether to bring this one back.
    opticalWarning_ = show;
    form_.laWarning->setVisible(show);
    context_.validate();
}

void VideoExportDestinationStep::setNameSuffix(const std::string& suffix)
{
    nameSuffix_ = suffix;
    context_.validate();
}

bool VideoExportDestinationStep::isNameShortened() const
{
    const std::string suffix = exportSafeSuffix(nameSuffix_);
    if (suffix.empty()) {
        return false;
    }
    const ExportFormat format = format_.exportFormat();
    const std::string stamp = range_.startTime().utcToLocal().format("yyyymmdd_hhnnss");
    bool shortened = false;
    exportFolderBaseName(stamp, format, suffix, 0, &shortened);
    // A shortened folder name settles the answer for either format. A native export has no further
    // name to try, while clips go on to their file names.
    if (shortened || format == ExportFormat::Native) {
        return shortened;
    }
    // Each clip's file carries the title too, after the device's name and the time.
    const TDeviceSettingsList& devices = devices_.exportedDevices();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const TDeviceSettings* device = devices.get(i);
        if (device == nullptr) {
            continue;
        }
        exportFitName({{std::string(), exportSafeName(device->getDisplayName()), true},
                       {"_", stamp, false},
                       {"_", suffix, true},
                       {std::string(), ".mp4", false}},
                      kExportArchiveSuffix, &shortened);
        if (shortened) {
            return true;
        }
    }
    return false;
}

bool VideoExportDestinationStep::isCompressedFolder() const
{
    return form_.cxCreateCompressedFolder->isChecked();
}

std::string VideoExportDestinationStep::password() const
{
    return form_.edPassword->text().toUtf8().toStdString();
}

void VideoExportDestinationStep::updateCompressedFolderState()
{
    // The limit itself is refused: 2,097,151,999 bytes still allow the compressed folder,
    // 2,097,152,000 do not. An unknown size leaves it allowed.
    if (format_.exportFormat() == ExportFormat::Native && dataSize_ >= kCompressLimit) {
        form_.cxCreateCompressedFolder->setEnabled(false);
        form_.cxCreateCompressedFolder->setChecked(false);
        form_.edPassword->setEnabled(false);
        form_.laPassword->setEnabled(false);
        form_.edPassword->clear();
        return;
    }
    // A size back below the limit makes the box usable again but does not tick it; the user has to
    // choose it anew.
    form_.cxCreateCompressedFolder->setEnabled(true);
    const bool compressed = form_.cxCreateCompressedFolder->isChecked();
    form_.edPassword->setEnabled(compressed);
    form_.laPassword->setEnabled(compressed);
}

bool VideoExportDestinationStep::isDestinationValid() const
{
    if (form_.edExportPath->text().isEmpty()) {
        return false;
    }
    // Clips have no size to compare. A native export needs a known size strictly below the free
    // space, so an unknown free space refuses it, and so does an exact fit.
    return format_.exportFormat() == ExportFormat::Clip || (dataSize_ != 0 && dataSize_ < freeSpace_);
}

bool VideoExportDestinationStep::isDestinationPathTooLong() const
{
    // The delimiter is taken off because the format below adds its own slash, and a doubled one
    // would be counted.
    const std::string base = kova::ExcludeTrailingPathDelimiter(exportPath());
    const std::string stamp = range_.startTime().format("yyyymmdd_hhnnss");
    const std::string folder = exportFolderPrefix(format_.exportFormat()) + stamp;
    const std::string dir = kova::format("%s/%s/", base.c_str(), folder.c_str());
    const TDeviceSettingsList& devices = devices_.exportedDevices();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const TDeviceSettings* device = devices.get(i);
        if (device == nullptr) {
            continue;
        }
        const std::string name = exportSafeName(device->getDisplayName());
        const std::string part = kova::format("%d_%s", device->id->getInteger(), name.c_str());
        const std::string file = kova::format("%s%s_%s.mp4", dir.c_str(), kova::spacesToUnderscores(part).c_str(),
                                              kova::spacesToUnderscores(stamp).c_str());
        // The size is in bytes, so a letter of two bytes in UTF-8 counts twice. For device 7 named
        // "Front door", if exportSafeName keeps the name, the part is 7_Front_door, 12 bytes; two
        // stamps of 15, two slashes, an underscore and .mp4 bring it to 49, which leaves 201 for
        // the base folder and the prefix. Exactly 250 still passes.
        if (file.size() > kDestinationLimit) {
            return true;
        }
    }
    return false;
}

bool VideoExportDestinationStep::check()
{
    const bool destinationOk = isDestinationValid();
    const bool tooLong = isDestinationPathTooLong();
    // One label serves three warnings, so the order decides which is told: the long path, then the
    // data size, then the optical disc.
    if (tooLong) {
        form_.laWarning->setText(
            TfoVideoExportDlg::tr("Destination path too long. Please shorten the devicename/filename"));
        form_.laWarning->show();
    } else if (dataSize_ >= kDataSizeLimit) {
        form_.laWarning->setText(TfoVideoExportDlg::tr("Combined data size cannot exceed 100 GB"));
        form_.laWarning->show();
    } else {
        // An optical disc stays refused while it is the destination: its warning stays and keeps OK off.
        form_.laWarning->setText(TfoVideoExportDlg::tr("Export to CD/DVD not supported"));
        form_.laWarning->setVisible(opticalWarning_);
    }
    const QString normal = QString::fromLatin1(kVideoExportNormalColour);
    const QString error = QString::fromLatin1(kVideoExportErrorColour);
    // Coloured as wrong only when both sizes are known; while either is still awaited the export
    // is refused without an error colour.
    form_.laExportPathSizeValue->setColor(!destinationOk && freeSpace_ != 0 && dataSize_ != 0 ? error : normal);
    form_.laDataSizeValue->setColor(dataSize_ >= kDataSizeLimit ? error : normal);
    // Runs after the label is settled, as the note takes the same cell. isHidden tells whether the
    // label itself was hidden; isVisible would also be false while the dialog is not shown, and a
    // standing warning would be missed.
    nameNote_->setVisible(form_.laWarning->isHidden() && isNameShortened());
    return destinationOk && !tooLong && form_.laWarning->isHidden() && dataSize_ < kDataSizeLimit;
}

void VideoExportDestinationStep::chooseExportPath()
{
    if (!context_.callbacks.chooseFolder) {
        return;
    }
    const QString start = QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments));
    const QString chosen = context_.callbacks.chooseFolder(&context_.window, start);
    // An empty answer is a cancelled choice: the base folder and the shown path stay as they were.
    if (chosen.isEmpty()) {
        return;
    }
    baseExportPath_ = chosen.toUtf8().toStdString();
    applyPersonExportPath();
}

void VideoExportDestinationStep::exportPathEdited()
{
    const QString text = form_.edExportPath->text();
    if (text.isEmpty()) {
        // OK goes off at once, without a round of checks, and the empty path is not told to the
        // controller.
        form_.btOk->setEnabled(false);
        return;
    }
    if (context_.callbacks.onExportPathChanged) {
        context_.callbacks.onExportPathChanged(text.toUtf8().toStdString());
    }
}

void VideoExportDestinationStep::compressedFolderClicked()
{
    const bool checked = form_.cxCreateCompressedFolder->isChecked();
    form_.edPassword->setEnabled(checked);
    form_.laPassword->setEnabled(checked);
    // Unticking drops the text too, so password() returns none for a folder that is not to be
    // compressed.
    if (!checked) {
        form_.edPassword->clear();
    }
}
