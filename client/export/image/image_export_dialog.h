// TfoImageExportDlg: the modal dialog in which the operator saves the current picture of a camera as a
// one-page PDF report or a JPEG file. It shows the snapshot (optionally with a crop rectangle over it) and
// its details, takes the format, the comment (PDF) or the quality (JPEG), whether privacy masks are lifted,
// and works out the file the controller writes: the user scheme's export folder (or the documents folder),
// optionally a person's reference as a sub-folder, and "<camera>_<time>" with the format's extension.
//
//   TfoImageExportDlg dialog;
//   dialog.personList = [&] { return persons.sortedByReference(); };
//   dialog.applyOptions();
//   dialog.reset();
//   dialog.setDateTime(snapshotUtc);
//   dialog.setPathEditable(rights.exportPathSelection);
//   dialog.userSchemeId = schemeId;
//   if (dialog.execDialog()) { write(dialog.destinationPath, dialog.exportType()); }
//
// The dialog writes nothing itself. While shown it follows the user's scheme over its own REST client (the
// client reports a loaded collection as a text with "load model"). UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/function_event_receiver.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class ExportUserScheme;
class ImageCropSelector;
class IUserSchemeService;
class QEvent;
class QHideEvent;
class QShowEvent;
class TDatabaseImageViewer;
class Ui_foImageExportDlg;

namespace kova {
class TDateTime;
}
namespace vms_common::rest_collection {
class Client;
}
namespace vms_common::kova_core {
class TDatabaseImage;
class TPersonList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class OperatorRights;
}

class TfoImageExportDlg : public FunctionEventReceiver<QCustomDialog> {
    Q_OBJECT

public:
    // Folder plus file name, in UTF-16 code units.
    static constexpr int kDestinationLimit = 250;
    static constexpr int kCommentLines = 12;
    // The first crop selection lies this far inside the shown picture.
    static constexpr int kCropInset = 10;
    enum ExportType : int { pdfExport = 0, jpegExport = 1 };

    explicit TfoImageExportDlg(QWidget* parent = nullptr);
    ~TfoImageExportDlg() override;

    // ---- The controller's run: applyOptions once, then per export reset, setDateTime, setPathEditable,
    // userSchemeId, execDialog; the snapshot's details arrive while the dialog runs.

    // Frameless; the person-export box follows the client option "EnablePersonExportPath".
    void applyOptions();
    // Clears what belongs to one snapshot; format, quality, crop state, person choice and destination stay.
    void reset();
    // The snapshot's time (UTC), shown in local time.
    void setDateTime(const kova::TDateTime& utc);
    // The right "ExportPathSelection": the path field and its browse button.
    void setPathEditable(bool editable);
    // Modal; true for Save or Save and Open.
    bool execDialog();

    void setImage(const vms_common::kova_core::TDatabaseImage& image);
    void setEventType(const std::string& type);
    void setEventValue(const std::string& value);
    void setCameraName(const std::string& name);
    void setServerName(const std::string& name);
    void setOperatorName(const std::string& name);
    // Recomputes the destination from the base folder, the person sub-folder and the name (its extension
    // replaced by the format's), and checks its length.
    void setFileName(const QString& name);

    // ---- The operator's choices
    int exportType() const;
    bool liftPrivacyMask() const;
    bool includePrePostImages() const;
    // UTF-8, lines separated by "\n".
    std::string comments() const;
    // The chosen person's reference while the person box is checked, else "".
    std::string personExportPath() const;
    bool isCropEnabled() const;
    // The crop selection in picture pixels (meaningful while cropping is on).
    QRect cropRect() const;

    // The file the controller writes: absolute folder, "/", base name, extension.
    QString destinationPath;
    bool openAfterSave = false;
    int quality = 100;
    std::string userSchemeId;
    // The person database's list in reference order (read under its lock); may be empty.
    std::function<vms_common::kova_core::TPersonList*()> personList;
    // The operator ticked or unticked "Lift privacy mask": the controller takes the snapshot again.
    std::function<void()> liftPrivacyMaskChanged;
    // The save-file question (parent, start file, filter); "" when cancelled. By default Qt's dialog.
    std::function<QString(QWidget* owner, const QString& start, const QString& filter)> chooseFile;

    void setUserSettings(const vms_common::kova_core_client::OperatorRights& settings);
    // The user-scheme collection over restClient(), made at construction (makeUserSchemeService); this
    // replaces it. Subscribed while the dialog is shown. May be null.
    void setUserSchemeService(std::shared_ptr<IUserSchemeService> service);
    vms_common::rest_collection::Client& restClient();
    // The notification client and the scheme collection with the loaded handler (applyUserSchemeExportPath).
    ExportUserScheme& userScheme() { return *userScheme_; }
    // The loaded handler of the scheme collection: the scheme's export folder becomes the base folder.
    void applyUserSchemeExportPath();
    const std::string& destinationFolder() const { return destinationFolder_; }

    // ---- Cropping, in the preview label's coordinates
    void onPreviewMousePressed(QPoint labelPosition);
    void onPreviewMouseMoved(QPoint labelPosition);

    // For the controller and tests.
    Ui_foImageExportDlg* form() const { return ui_; }
    TDatabaseImageViewer& preview() { return *preview_; }
    ImageCropSelector* cropSelector() const { return cropSelector_; }
    const std::string& cameraName() const { return cameraName_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_btChangeFilename_clicked();
    void on_btSaveNormal_clicked();
    void on_btCancel_clicked();
    void on_btSaveAndOpen_clicked();
    void on_meComments_textChanged();
    void on_cbLiftPrivacyMask_clicked();
    void on_cbExportType_currentIndexChanged(int index);
    void on_hsQuality_valueChanged(int value);
    void on_pbCropImage_clicked(bool checked);
    void on_cxPersonExportPath_clicked(bool checked);
    void on_cbPersonList_currentIndexChanged(int index);

private:
    void fillPersonList();
    void fitCropSelector();
    void updateSaveButtons();
    QString extension() const;

    Ui_foImageExportDlg* ui_;  // Owned.
    std::unique_ptr<TDatabaseImageViewer> preview_;
    double shownTime_ = 0;
    std::string cameraName_;
    QString requestedPath_;
    ImageCropSelector* cropSelector_ = nullptr;  // A child of the preview's label.
    QPoint cropStart_;
    std::string destinationFolder_;
    // The client option "EnablePersonExportPath", read by applyOptions.
    bool personPaths_ = false;
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings_;
    // Each check holds its own verdict; the save buttons need both.
    bool pathFits_ = true;
    bool commentFits_ = true;
    std::unique_ptr<ExportUserScheme> userScheme_;
};
