/*
 * Lets the operator choose how and where a snapshot is exported, as JPEG or PDF, and leaves the
 * result to be read by the caller; it writes no picture itself. The caller first sets options,
 * rights, image and details, then calls execDialog, and after a true result reads the destination
 * path, quality, comments and crop. Changes of folder, name, export type or person all go through
 * setFileName, which rebuilds the destination from the base folder and updates the save buttons.
 * The base folder comes from the user scheme or from browsing. Cropping is drawn over the preview
 * label, whose mouse events arrive through an event filter.
 */
#include "client/export/image/image_export_dialog.h"

#include "client/export/video/export_names.h"
#include "client/export/video/export_person_choice.h"
#include "client/export/video/export_user_scheme.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "client/widgets/pictures/image_crop_selector.h"
#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"

#include "ui_image_export_dialog.h"

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kImageExportNotificationPath = "/usermanagement/v1/notifications";

// The value labels' text colour in every palette group.
void imageExportValueColour(QWidget* label)
{
    QPalette palette = label->palette();
    const QColor colour(163, 160, 157);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
    }
    label->setPalette(palette);
}

}  // namespace

TfoImageExportDlg::TfoImageExportDlg(QWidget* parent)
    : FunctionEventReceiver(parent), ui_(new Ui_foImageExportDlg),
      userSettings_(std::make_unique<vms_common::kova_core_client::OperatorRights>("", "", 0))
{
    // The callback writes to the form's widgets, so it must not run before setupUi below has
    // created them. The service is attached as not visible; showEvent reports the dialog as shown
    // later.
    userScheme_ = std::make_unique<ExportUserScheme>(*this, [this] { applyUserSchemeExportPath(); });
    userScheme_->setService(makeUserSchemeService(userScheme_->client(), this), false);
    // setupUi also connects the on_<widget>_<signal> slots by their names. Renaming a widget or
    // such a slot breaks the connection without a compile error.
    ui_->setupUi(this);
    ui_->laTitleBar->setText(windowTitle());
    for (QWidget* label : {static_cast<QWidget*>(ui_->laCameraNameValue), static_cast<QWidget*>(ui_->laServerNameValue),
                           static_cast<QWidget*>(ui_->laDateValue), static_cast<QWidget*>(ui_->laTimeValue),
                           static_cast<QWidget*>(ui_->laOperatorValue), static_cast<QWidget*>(ui_->laEventTypeValue),
                           static_cast<QWidget*>(ui_->laEventNameValue)}) {
        imageExportValueColour(label);
    }
    ui_->laWarning->setStyleSheet(QStringLiteral("color: red"));
    ui_->laWarning->hide();

    preview_ = std::make_unique<TDatabaseImageViewer>();
    preview_->setParentWidget(ui_->paPreview);
    if (QCustomImage* label = preview_->label()) {
        label->resize(ui_->paPreview->size());
        // The press and move events of the label drive the crop selection, and they reach this
        // dialog only through this filter.
        label->installEventFilter(this);
    }
    new DragEventFilter(ui_->laTitleBar, this);

    // The file chooser is a replaceable function. Its contract is that of getSaveFileName: a full
    // path, or an empty string when the operator cancels.
    chooseFile = [](QWidget* owner, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, QString(), start, filter);
    };
}

TfoImageExportDlg::~TfoImageExportDlg()
{
    // The REST client's worker ends before the handlers it may still call go.
    userScheme_.reset();
    // The selector is built on the preview's label, so it is deleted while that label still
    // exists, before the preview is released.
    delete cropSelector_;
    cropSelector_ = nullptr;
    preview_.reset();
    // This frees only the structure of widget pointers; the widgets themselves belong to their Qt
    // parents.
    delete ui_;
}

// ---- set-up and one run

void TfoImageExportDlg::applyOptions()
{
    // This replaces all window flags, and Qt hides a visible widget when its flags change, so the
    // options belong before the dialog is shown.
    setWindowFlags(Qt::FramelessWindowHint);
    personPaths_ = vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
        vms_common::kova_core_client::ClientOption::EnablePersonExportPath);
    ui_->cxPersonExportPath->setVisible(personPaths_);
    // The list needs both the client option and the ticked box. The box keeps its state through
    // reset, so it may already be ticked here.
    ui_->cbPersonList->setVisible(personPaths_ && ui_->cxPersonExportPath->isChecked());
}

// Prepares the dialog for another snapshot. The destination, the export type and the quality are
// left as they were, so the caller has to set a new file name itself.
void TfoImageExportDlg::reset()
{
    ui_->cxIncludePrePostImages->setChecked(false);
    for (QLabel* label : {ui_->laCameraNameValue, ui_->laServerNameValue, ui_->laEventTypeValue, ui_->laEventNameValue,
                          ui_->laDateValue, ui_->laTimeValue, ui_->laOperatorValue}) {
        label->clear();
    }
    openAfterSave = false;
    preview_->clear();
    preview_->hide();
    // An empty comment stays untouched, so the counter keeps the form's text until the first edit.
    if (!ui_->meComments->document()->isEmpty()) {
        ui_->meComments->clear();
    }
    ui_->cbLiftPrivacyMask->setChecked(false);
    fillPersonList();
}

void TfoImageExportDlg::fillPersonList()
{
    // Filling the list would otherwise fire currentIndexChanged and rebuild the path from a
    // half-filled list. The earlier blocking state is restored, not simply switched off, so a
    // caller's own block survives. The path follows the new selection at the next setFileName.
    const bool blocked = ui_->cbPersonList->blockSignals(true);
    fillExportPersonChoice(*ui_->cbPersonList, personList ? personList() : nullptr);
    ui_->cbPersonList->setCurrentIndex(0);
    ui_->cbPersonList->blockSignals(blocked);
}

void TfoImageExportDlg::setDateTime(const kova::TDateTime& utc)
{
    // The argument is UTC, but both the labels and the stored shownTime_ hold local time.
    const kova::TDateTime local = utc.utcToLocal();
    shownTime_ = local.value();
    ui_->laDateValue->setText(QString::fromStdString(local.toString(2)));
    ui_->laTimeValue->setText(QString::fromStdString(local.toString(4)));
}

void TfoImageExportDlg::setPathEditable(bool editable)
{
    ui_->edFilePath->setEnabled(editable);
    ui_->btChangeFilename->setEnabled(editable);
}

bool TfoImageExportDlg::execDialog()
{
    // The right is applied at each run. Without it the box is disabled and also unticked, so a
    // tick left by an operator with the right cannot make liftPrivacyMask() return true.
    const bool mayLift = userSettings_->liftPrivacyMask;
    ui_->cbLiftPrivacyMask->setEnabled(mayLift);
    if (!mayLift) {
        ui_->cbLiftPrivacyMask->setChecked(false);
    }
    // exec() returns the code given to done(): 1 from either save button equals Accepted, 0 from
    // Cancel does not.
    return exec() == QDialog::Accepted;
}

// The rights are copied into the dialog's own object; the mask box follows them at the next
// execDialog.
void TfoImageExportDlg::setUserSettings(const vms_common::kova_core_client::OperatorRights& settings)
{
    *userSettings_ = settings;
}

// ---- the snapshot's details

void TfoImageExportDlg::setImage(const vms_common::kova_core::TDatabaseImage& image)
{
    preview_->id = image.id;
    preview_->setJpegData(image.jpegData().memory(), static_cast<int32_t>(image.jpegData().size()));
    preview_->showImage();
    // A new picture can take up a different area of the label, so an existing selector has to be
    // fitted again after showImage.
    fitCropSelector();
}

// The type decides whether the whole event block is seen: an empty one hides the name's label and
// value as well, even if setEventValue has filled them.
void TfoImageExportDlg::setEventType(const std::string& type)
{
    const bool shown = !type.empty();
    for (QWidget* widget : {static_cast<QWidget*>(ui_->laEventType), static_cast<QWidget*>(ui_->laEventTypeValue),
                            static_cast<QWidget*>(ui_->laEventName), static_cast<QWidget*>(ui_->laEventNameValue)}) {
        widget->setVisible(shown);
    }
    ui_->laEventTypeValue->setText(QString::fromStdString(type));
}

void TfoImageExportDlg::setEventValue(const std::string& value)
{
    ui_->laEventNameValue->setText(QString::fromStdString(value));
}

void TfoImageExportDlg::setCameraName(const std::string& name)
{
    cameraName_ = name;
    ui_->laCameraNameValue->setText(QString::fromStdString(name));
}

void TfoImageExportDlg::setServerName(const std::string& name)
{
    ui_->laServerNameValue->setText(QString::fromStdString(name));
}

void TfoImageExportDlg::setOperatorName(const std::string& name)
{
    ui_->laOperatorValue->setText(QString::fromStdString(name));
}

// ---- destination

QString TfoImageExportDlg::extension() const
{
    // Any index other than the JPEG one, including -1 for no selection, gives the PDF extension.
    return ui_->cbExportType->currentIndex() == jpegExport ? QStringLiteral(".jpeg") : QStringLiteral(".pdf");
}

void TfoImageExportDlg::setFileName(const QString& name)
{
    // Before the scheme has named a folder (or when it names none) the documents folder stands in, never
    // the root of the file system.
    std::string base = destinationFolder_;
    if (base.empty()) {
        base = kova::GetSpecialFolder(kova::SpecialFolderDocuments);
    }
    requestedPath_ = QString::fromUtf8(kova::format("%s/%s", base.c_str(), name.toUtf8().constData()).c_str());
    // From the base "/exports", the name "gate.1.png", the person reference "p7" and the JPEG type
    // comes "/exports/p7/gate.1.jpeg". completeBaseName drops only the part after the last dot, so
    // dots inside the name stay.
    const QFileInfo requested(QDir::cleanPath(requestedPath_));
    QString folder = requested.absolutePath();
    const std::string reference = personExportPath();
    if (!reference.empty()) {
        folder += QStringLiteral("/") + QString::fromStdString(reference);
    }
    const QFileInfo file(folder + QStringLiteral("/") + requested.completeBaseName() + extension());
    const QString fileName = file.completeBaseName() + extension();
    destinationPath = file.absolutePath() + QStringLiteral("/") + fileName;
    ui_->edFilePath->setText(file.absolutePath());
    ui_->edFileName->setText(fileName);

    // The lengths of folder and file name are added without the slash between them. The folder
    // includes the person's sub-folder, so choosing a person can push a path over the limit.
    pathFits_ = file.absolutePath().size() + fileName.size() <= kDestinationLimit;
    ui_->laWarning->setVisible(!pathFits_);
    updateSaveButtons();
}

void TfoImageExportDlg::updateSaveButtons()
{
    // Path and comment are checked at different times, and each check stores its own flag.
    // Combining them here keeps a valid comment from enabling the buttons while the path is still
    // too long, and the reverse.
    const bool enabled = pathFits_ && commentFits_;
    ui_->btSaveNormal->setEnabled(enabled);
    ui_->btSaveAndOpen->setEnabled(enabled);
}

std::string TfoImageExportDlg::personExportPath() const
{
    // An empty result means no sub-folder. A list without a selection also ends there, because its
    // data converts to an empty string.
    if (!personPaths_ || !ui_->cxPersonExportPath->isChecked()) {
        return std::string();
    }
    // A reference of the person database names a sub-folder: only a safe name of it.
    return exportSafeName(ui_->cbPersonList->currentData().toString().toUtf8().toStdString());
}

// Runs when the user scheme reports its folder, and replaces a folder chosen by browsing. The file
// name is kept: it is read back from the field and put under the new base.
void TfoImageExportDlg::applyUserSchemeExportPath()
{
    const std::string path = userScheme_->exportFolder(userSchemeId);
    destinationFolder_ = path.empty() ? kova::GetSpecialFolder(kova::SpecialFolderDocuments) : path;
    setFileName(ui_->edFileName->text());
}

void TfoImageExportDlg::on_btChangeFilename_clicked()
{
    const QString filter =
        ui_->cbExportType->currentIndex() == jpegExport ? QStringLiteral("JPEG (.jpeg)") : QStringLiteral("PDF (.pdf)");
    const QString chosen = chooseFile ? chooseFile(this, destinationPath, filter) : QString();
    if (chosen.isEmpty()) {
        // Cancelling leaves the folder, the name and the save buttons as they were.
        return;
    }
    const QFileInfo file(chosen);
    destinationFolder_ = file.absolutePath().toUtf8().toStdString();
    // The extension typed in the chooser does not decide the format: setFileName replaces it with
    // that of the selected export type.
    setFileName(file.fileName());
}

void TfoImageExportDlg::on_btSaveNormal_clicked()
{
    // The base folder stays what the scheme or the browse gave: the shown folder may already hold the
    // person's sub-folder, which the destination rule adds again.
    setFileName(ui_->edFileName->text());
    done(1);
}

void TfoImageExportDlg::on_btSaveAndOpen_clicked()
{
    // Takes the name as it now stands in the field, so text typed since the last rebuild reaches
    // destinationPath before the dialog closes.
    setFileName(ui_->edFileName->text());
    // This flag is the only difference from a normal save. It stays set until reset clears it.
    openAfterSave = true;
    done(1);
}

void TfoImageExportDlg::on_btCancel_clicked()
{
    done(0);
}

// ---- choices

int TfoImageExportDlg::exportType() const
{
    return ui_->cbExportType->currentIndex();
}

bool TfoImageExportDlg::liftPrivacyMask() const
{
    return ui_->cbLiftPrivacyMask->isChecked();
}

bool TfoImageExportDlg::includePrePostImages() const
{
    return ui_->cxIncludePrePostImages->isChecked();
}

std::string TfoImageExportDlg::comments() const
{
    return ui_->meComments->toPlainText().toUtf8().toStdString();
}

bool TfoImageExportDlg::isCropEnabled() const
{
    return ui_->pbCropImage->isChecked();
}

void TfoImageExportDlg::on_meComments_textChanged()
{
    // Empty parts are kept, so blank lines count and an empty comment is one line. Long lines that
    // merely wrap on screen count once.
    const int lines = ui_->meComments->toPlainText().split(QLatin1Char('\n')).size();
    commentFits_ = lines <= kCommentLines;
    // Within the limit the number of lines is shown, beyond it the excess as a negative number: if
    // the limit were 10, 8 lines would show (8/10) in gray and 12 lines (-2/10) in red.
    const int shown = commentFits_ ? lines : kCommentLines - lines;
    QPalette palette = ui_->laCharacterLimit->palette();
    palette.setColor(QPalette::WindowText, commentFits_ ? QColor(Qt::gray) : QColor(Qt::red));
    ui_->laCharacterLimit->setPalette(palette);
    ui_->laCharacterLimit->setText(QStringLiteral("(%1/%2)").arg(shown).arg(kCommentLines));
    updateSaveButtons();
}

void TfoImageExportDlg::on_hsQuality_valueChanged(int value)
{
    quality = value;
    ui_->laQualityNumber->setText(QStringLiteral("%1%").arg(value));
}

void TfoImageExportDlg::on_cbExportType_currentIndexChanged(int index)
{
    ui_->stackedWidget->setCurrentIndex(index == jpegExport ? 1 : 0);
    // Rebuilding from the current name swaps the extension, for example "gate.pdf" to "gate.jpeg".
    setFileName(ui_->edFileName->text());
}

void TfoImageExportDlg::on_cbLiftPrivacyMask_clicked()
{
    // Qt emits clicked for the operator's action but not for setChecked, so the unticking in reset
    // and execDialog does not call this handler.
    if (liftPrivacyMaskChanged) {
        liftPrivacyMaskChanged();
    }
}

void TfoImageExportDlg::on_cxPersonExportPath_clicked(bool checked)
{
    ui_->cbPersonList->setVisible(checked);
    // The box has already changed when clicked arrives, so personExportPath sees the new state and
    // the sub-folder is added or dropped at once.
    setFileName(ui_->edFileName->text());
}

void TfoImageExportDlg::on_cbPersonList_currentIndexChanged(int /*index*/)
{
    setFileName(ui_->edFileName->text());
}

// ---- cropping

void TfoImageExportDlg::on_pbCropImage_clicked(bool checked)
{
    // Switching cropping off only hides the selector; its rectangle is kept and comes back when
    // cropping is switched on again.
    if (!checked) {
        if (cropSelector_ != nullptr) {
            cropSelector_->hide();
        }
        return;
    }
    if (cropSelector_ != nullptr) {
        cropSelector_->show();
        return;
    }
    QCustomImage* label = preview_->label();
    if (label == nullptr) {
        return;
    }
    cropSelector_ = new ImageCropSelector(label);
    const QRect shown = label->pictureRect();
    // The rectangle is relative to the picture's corner, not the label's. QRect includes both
    // corner points, hence the -1: with a width of 200 and an inset of 10 it runs from 10 to 189,
    // which is 180 pixels. For a picture smaller than two insets the corners swap, and
    // normalized() puts them in order.
    cropSelector_->cropRect =
        QRect(QPoint(kCropInset, kCropInset), QPoint(shown.width() - kCropInset - 1, shown.height() - kCropInset - 1))
            .normalized();
    cropSelector_->update();
    fitCropSelector();
    cropSelector_->show();
}

void TfoImageExportDlg::fitCropSelector()
{
    QCustomImage* label = preview_->label();
    // The selector exists only after cropping was first switched on, so setImage can call this at
    // any time.
    if (cropSelector_ == nullptr || label == nullptr) {
        return;
    }
    cropSelector_->setSelectorGeometry(label->pictureRect());
    cropSelector_->update();
}

void TfoImageExportDlg::onPreviewMousePressed(QPoint labelPosition)
{
    if (!isCropEnabled() || cropSelector_ == nullptr) {
        return;
    }
    // Mouse positions are relative to the label, the crop rectangle to the selector. With the
    // selector at (20, 0), a press at (50, 30) is stored as (30, 30).
    cropStart_ = labelPosition - cropSelector_->pos();
}

void TfoImageExportDlg::onPreviewMouseMoved(QPoint labelPosition)
{
    if (!isCropEnabled() || cropSelector_ == nullptr) {
        return;
    }
    // The press position stays one corner and the pointer gives the other. Dragging up or left
    // yields a negative size, which normalized() turns into a proper rectangle.
    cropSelector_->cropRect = QRect(cropStart_, labelPosition - cropSelector_->pos()).normalized();
    cropSelector_->update();
}

// Converts the selection from screen pixels to pixels of the full picture. The result is empty
// without a selector or a picture, but a hidden selector still gives its rectangle, so callers
// have to ask isCropEnabled() first.
QRect TfoImageExportDlg::cropRect() const
{
    QCustomImage* label = preview_->label();
    if (cropSelector_ == nullptr || label == nullptr) {
        return QRect();
    }
    const QSize picture = label->pictureSize();
    const QSize shown = label->shownSize();
    if (picture.isEmpty() || shown.isEmpty()) {
        return QRect();
    }
    const double factor = picture.height() / picture.width() > shown.height() / shown.width()
                              ? static_cast<double>(picture.width()) / shown.width()
                              : static_cast<double>(picture.height()) / shown.height();
    const QRect& selection = cropSelector_->cropRect;
    // The +1 restores the full width, as right() is the last pixel inside. With a factor of 4, a
    // selection from 10 to 109 starts at 40 and is 400 wide. Fractions are cut off, not rounded.
    return QRect(static_cast<int>(selection.left() * factor), static_cast<int>(selection.top() * factor),
                 static_cast<int>((selection.right() - selection.left() + 1) * factor),
                 static_cast<int>((selection.bottom() - selection.top() + 1) * factor));
}

bool TfoImageExportDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The preview can already be released, as in the destructor, when an event arrives, hence the
    // first test.
    if (preview_ && watched == preview_->label()) {
        if (event->type() == QEvent::MouseButtonPress) {
            onPreviewMousePressed(static_cast<QMouseEvent*>(event)->pos());
        } else if (event->type() == QEvent::MouseMove) {
            onPreviewMouseMoved(static_cast<QMouseEvent*>(event)->pos());
        }
    }
    // Crop events are observed, not consumed: they go on to the base class like all others.
    return QCustomDialog::eventFilter(watched, event);
}

// ---- Qt events

void TfoImageExportDlg::showEvent(QShowEvent* event)
{
    userScheme_->shown(kImageExportNotificationPath);
    QCustomDialog::showEvent(event);
}

void TfoImageExportDlg::hideEvent(QHideEvent* event)
{
    // Counterpart of the shown() call in showEvent; the two must stay paired so that the scheme
    // knows whether the dialog is visible.
    userScheme_->hidden();
    QCustomDialog::hideEvent(event);
}

void TfoImageExportDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // The title bar is an ordinary label holding a copy of the window title, so it has to be
        // filled again after retranslateUi.
        ui_->laTitleBar->setText(windowTitle());
    }
    QCustomDialog::changeEvent(event);
}

// ---- REST

vms_common::rest_collection::Client& TfoImageExportDlg::restClient()
{
    return userScheme_->client();
}

void TfoImageExportDlg::setUserSchemeService(std::shared_ptr<IUserSchemeService> service)
{
    // The current visibility goes along because a service set while the dialog is open gets no
    // showEvent of its own.
    userScheme_->setService(std::move(service), isVisible());
}
