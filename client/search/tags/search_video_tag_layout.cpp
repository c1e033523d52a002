/*
 * Shows video tags in a sorted, filtered table next to a switchable panel area, and edits a tag's
 * title and comment in a modal dialog. Tags enter through setVideoTags into model_ and reach the
 * table through proxy_, so row numbers in this code are the proxy's and change with sorting and
 * filtering. Every filter control ends in applyFilter, which copies the whole filter state into
 * the proxy. User actions leave through callbacks that may be empty and are tested before each
 * call. connectSignals relies on the table's selection model, which the constructor creates by
 * setting the model.
 */
#include "client/search/tags/search_video_tag_layout.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/pickers/date_time_range_picker.h"
#include "client/widgets/pickers/multi_select_combo_box.h"
#include "common/media/tags/video_tag.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include "ui_search_tagged_video_form.h"
#include "ui_search_video_tag_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <string>
#include <utility>

namespace {

constexpr int kVideoTagDeviceKind = 3;
constexpr char kVideoTagIcon2x2Grey[] = ":/decoder/images/decoder/decoder2x2_grey.png";
constexpr char kVideoTagIcon2x2Green[] = ":/decoder/images/decoder/decoder2x2_green.png";
constexpr char kVideoTagIconFullGrey[] = ":/decoder/images/decoder/decoderFullscreen_grey.png";
constexpr char kVideoTagIconFullGreen[] = ":/decoder/images/decoder/decoderFullscreen_green.png";

// A function rather than a constant, so the text is looked up in the language installed at the
// time of each call.
QString videoTagNoRangeText()
{
    return QCoreApplication::translate("VideoTagLayout", "Start & end time");
}

// A default-made index has row and column -1 and no model, and fails here.
bool videoTagValidIndex(const QModelIndex& index)
{
    return index.row() >= 0 && index.column() >= 0 && index.model() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TfoTaggedVideoList

TfoTaggedVideoList::TfoTaggedVideoList(QWidget* parent) : QCustomDialog(parent), ui_(new Ui_foTaggedVideoList)
{
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoTaggedVideoList::~TfoTaggedVideoList()
{
    delete ui_;
}

void TfoTaggedVideoList::attachTo(QWidget* parent)
{
    // setParent resets the window flags, which would turn the dialog into a plain child drawn
    // inside the parent; the next line makes it a frameless window of its own again.
    setParent(parent);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void TfoTaggedVideoList::init()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    clear();
}

// Times and status fall back to a dash, while names, ids and the two input fields become empty.
void TfoTaggedVideoList::clear()
{
    const QString none = QStringLiteral("-");
    ui_->laStartValue->setText(none);
    ui_->laVideoTagDateValue->setText(none);
    ui_->laEndValue->setText(none);
    ui_->laStatusValue->setText(none);
    ui_->laServerIdValue->clear();
    ui_->laServerNameValue->clear();
    ui_->laDeviceIdValue->clear();
    ui_->laDeviceNameValue->clear();
    ui_->leTitle->clear();
    ui_->meComment->clear();
}

void TfoTaggedVideoList::setStartText(const std::string& text)
{
    ui_->laStartValue->setText(QString::fromStdString(text));
}

void TfoTaggedVideoList::setTagDateText(const std::string& text)
{
    ui_->laVideoTagDateValue->setText(QString::fromStdString(text));
}

void TfoTaggedVideoList::setEndText(const std::string& text)
{
    ui_->laEndValue->setText(QString::fromStdString(text));
}

void TfoTaggedVideoList::setStatusText(const std::string& text)
{
    // The status text itself is the translation key in the "Videotag" context; without a
    // translation it is shown unchanged.
    ui_->laStatusValue->setText(QCoreApplication::translate("Videotag", text.c_str()));
}

void TfoTaggedVideoList::setDeviceInfo(const VideoTagDeviceNames& info)
{
    ui_->laServerIdValue->setText(QString::number(info.serverId));
    ui_->laServerNameValue->setText(QString::fromStdString(info.serverName));
    ui_->laDeviceIdValue->setText(QString::number(info.deviceId));
    ui_->laDeviceNameValue->setText(QString::fromStdString(info.deviceName));
}

void TfoTaggedVideoList::setTitle(const std::string& text)
{
    ui_->leTitle->setText(QString::fromStdString(text));
}

void TfoTaggedVideoList::setComment(const std::string& text)
{
    ui_->meComment->setPlainText(QString::fromStdString(text));
}

std::string TfoTaggedVideoList::title() const
{
    return ui_->leTitle->text().toStdString();
}

std::string TfoTaggedVideoList::comment() const
{
    return ui_->meComment->toPlainText().toStdString();
}

void TfoTaggedVideoList::on_btSave_clicked()
{
    // The result is what run returns to editTag: 1 here leads to the update, 0 from the close
    // button drops the edited texts.
    done(1);
}

void TfoTaggedVideoList::on_btClose_clicked()
{
    done(0);
}

void TfoTaggedVideoList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// VideoTagLayoutWidget

VideoTagLayoutWidget::VideoTagLayoutWidget(QWidget* parent) : QWidget(parent), ui_(new Ui_VideoTagLayout)
{
    ui_->setupUi(this);
    // The storage line says nothing until the tags' servers report, not the form's sample text.
    ui_->laTaggedStorageStatus->clear();
    ui_->twVideoTag->horizontalHeader()->setObjectName(QStringLiteral("VideoTagTableHeader"));
    // The icon of the panel switch follows the pointer over it.
    ui_->pbChangeLayoutType->installEventFilter(this);
    // The resolver captures this, which is sound because model_ is a member and cannot outlive the
    // widget.
    model_.setDeviceNameResolver([this](uint64_t serverId, int32_t deviceId) {
        // The model asks while it paints: without the owner's answer a tag shows no names (said once).
        if (onDeviceInfo) {
            return onDeviceInfo(serverId, deviceId);
        }
        if (!deviceInfoMissingLogged_) {
            deviceInfoMissingLogged_ = true;
            vms_common::logger::Logger::instance().warningf("VideoTagLayout: no device names without onDeviceInfo");
        }
        return VideoTagDeviceNames{};
    });
    proxy_.setSourceModel(&model_);
    ui_->twVideoTag->setModel(&proxy_);
    ui_->twVideoTag->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Sorting is asked for after setModel because the view passes it on to the model it holds,
    // here the proxy.
    ui_->twVideoTag->sortByColumn(0, Qt::AscendingOrder);
}

VideoTagLayoutWidget::~VideoTagLayoutWidget()
{
    // The children go after this body: a shown one that hides then (the device filter closes its pop-up and
    // says so) must not reach the form, which is gone by then.
    for (QObject* child : findChildren<QObject*>()) {
        disconnect(child, nullptr, this, nullptr);
    }
    // proxy_ and model_ are members and are destroyed before the base class deletes the child
    // widgets, so the table has to let go of them while they still exist.
    ui_->twVideoTag->setModel(nullptr);
    delete ui_;
}

// Call it once, after the constructor: a second call would connect everything twice, and each
// click would then act twice. Giving the table another model later would replace the selection
// model and lose the first connection.
void VideoTagLayoutWidget::connectSignals()
{
    connect(ui_->twVideoTag->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                vms_common::logger::guardedCall("VideoTagLayout current", [&] { currentChanged(current); });
            });
    connect(ui_->pbReleaseVideoTag, &QPushButton::clicked, this, [this] {
        if (onReleaseVideoTag) {
            onReleaseVideoTag();
        }
    });
    connect(ui_->pbRefresh, &QPushButton::clicked, this, [this] {
        if (onRefreshVideoTags) {
            onRefreshVideoTags();
        }
    });
    connect(ui_->pbUpdate, &QPushButton::clicked, this,
            [this] { vms_common::logger::guardedCall("VideoTagLayout edit", [this] { editTag(); }); });
    connect(ui_->twVideoTag, &QAbstractItemView::doubleClicked, this,
            [this] { vms_common::logger::guardedCall("VideoTagLayout edit", [this] { editTag(); }); });
    connect(ui_->pbChangeLayoutType, &QPushButton::clicked, this, [this] { switchPanels(); });
    connect(ui_->leTitleFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(ui_->cbStatusFilter, &QComboBox::currentTextChanged, this, [this] { applyFilter(); });
    // The device filter takes effect when its pop-up closes, not at each ticked camera, so the
    // table is filtered once per choice.
    connect(ui_->cbDeviceFilter, &MultiSelectComboBox::popupClosed, this, [this] { applyFilter(); });
    connect(ui_->btDateTimeFilter, &QPushButton::clicked, this,
            [this] { vms_common::logger::guardedCall("VideoTagLayout range", [this] { pickTimeRange(); }); });
    connect(ui_->btDateTimeFilter, &ButtonIconRight::iconClicked, this, [this] { clearTimeRange(); });

    {
        // The status box is already connected to applyFilter, and filling it changes its current
        // text; the blocker keeps these steps from filtering the table.
        const QSignalBlocker blocker(ui_->cbStatusFilter);
        ui_->cbStatusFilter->clear();
        // Each entry has a translated label and a fixed value as its data. applyFilter reads the
        // data, so the filter works the same in every language; the empty value here goes with "No
        // Filter".
        ui_->cbStatusFilter->addItem(QCoreApplication::translate("VideoTagLayout", "No Filter"), QString());
        ui_->cbStatusFilter->addItem(QCoreApplication::translate("VideoTagLayout", "Active"), QStringLiteral("Active"));
        ui_->cbStatusFilter->addItem(QCoreApplication::translate("VideoTagLayout", "InActive"),
                                     QStringLiteral("Inactive"));
    }

    ui_->btDateTimeFilter->setText(videoTagNoRangeText());
}

void VideoTagLayoutWidget::bindDeviceFilter()
{
    // The device controller makes its records of every camera when a model of it is first asked for: the
    // filter asks when the layout is first shown, not when the live mode is built at the login.
    if (deviceFilterBound_) {
        return;
    }
    // Set before the lookup, so later shows do not ask again even when no controller or model was
    // found.
    deviceFilterBound_ = true;
    if (QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kVideoTagDeviceKind)) {
        if (QAbstractItemModel* configs = devices->configModel()) {
            ui_->cbDeviceFilter->setSourceModel(configs);
            for (int column = 0; column < configs->columnCount(); ++column) {
                // The column is found by its header text rather than by a fixed number; if none is
                // called "Name", the combo box keeps the column it had.
                if (configs->headerData(column, Qt::Horizontal).toString() == QLatin1String("Name")) {
                    ui_->cbDeviceFilter->setModelColumn(column);
                    break;
                }
            }
        }
    }
}

// Without settings the right is denied. They are read at each call, but the buttons follow a
// change only at the next updateButtons.
bool VideoTagLayoutWidget::mayRelease() const
{
    return settings != nullptr && settings->deleteVideoTag;
}

bool VideoTagLayoutWidget::mayUpdate() const
{
    return settings != nullptr && settings->updateVideoTag;
}

void VideoTagLayoutWidget::updateButtons(bool rowCurrent)
{
    ui_->pbReleaseVideoTag->setEnabled(rowCurrent && mayRelease());
    ui_->pbUpdate->setEnabled(rowCurrent && mayUpdate());
}

// Also runs with an invalid index when no row is current any more; both buttons are then disabled.
void VideoTagLayoutWidget::currentChanged(const QModelIndex& current)
{
    if (onCurrentVideoTagChanged) {
        onCurrentVideoTagChanged();
    }
    updateButtons(videoTagValidIndex(current));
}

void VideoTagLayoutWidget::setVideoTags(const std::vector<Tag>& tags)
{
    // Read before the model is cleared, since clearing loses the current row. What is kept is the
    // position in the table, not the tag.
    const int row = currentRow();
    model_.clear();
    model_.setVideoTags(tags);
    if (!tags.empty() && row >= 0) {
        const int last = proxy_.rowCount() - 1;
        // The position is cut to the rows left: with row 5 current and 3 rows now in the proxy,
        // row 2 is chosen. With no rows last is -1, and nothing is chosen.
        const int chosen = std::min(row, last);
        if (chosen >= 0) {
            ui_->twVideoTag->selectionModel()->setCurrentIndex(proxy_.index(chosen, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    proxy_.invalidateFilter();
    // Set here as well, because currentChanged need not run when no row is chosen again.
    updateButtons(ui_->twVideoTag->selectionModel()->hasSelection());
}

void VideoTagLayoutWidget::selectRow(int row)
{
    const int count = proxy_.rowCount();
    if (count == 0) {
        return;
    }
    // A row outside the table means the last one: with 4 rows, 2 stays 2, while -1 and 7 both give
    // 3.
    const int chosen = row < 0 || row >= count ? count - 1 : row;
    ui_->twVideoTag->selectionModel()->setCurrentIndex(proxy_.index(chosen, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int VideoTagLayoutWidget::currentRow() const
{
    const QModelIndex current = ui_->twVideoTag->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Gives an empty Tag when no row is current or the cell holds something else, so callers have to
// test it before use.
VideoTagLayout::Tag VideoTagLayoutWidget::getSelectedVideoTag() const
{
    const QModelIndex current = ui_->twVideoTag->currentIndex();
    if (!videoTagValidIndex(current)) {
        return {};
    }
    // The model hands out the tag object itself under the edit role, where the display role would
    // be for text.
    const QVariant data = current.data(Qt::EditRole);
    return data.canConvert<Tag>() ? data.value<Tag>() : Tag();
}

void VideoTagLayoutWidget::setProgress(int value)
{
    ui_->pbProgress->setValue(value);
    // The bar hides itself on completion: with a maximum of 100 it is visible at 99 and gone at
    // 100. A later smaller value brings it back.
    ui_->pbProgress->setVisible(value < ui_->pbProgress->maximum());
}

void VideoTagLayoutWidget::setStorageStatus(const std::string& text)
{
    ui_->laTaggedStorageStatus->setText(QString::fromStdString(text));
}

QWidget* VideoTagLayoutWidget::singlePanelWidget()
{
    return ui_->w1x1;
}

// n counts from 0 while the widget names count from 1, so n = 1 gives w2x2_2. The first panel also
// answers for any number outside 1 to 3.
QWidget* VideoTagLayoutWidget::quadPanelWidget(int n)
{
    switch (n) {
    case 1:
        return ui_->w2x2_2;
    case 2:
        return ui_->w2x2_3;
    case 3:
        return ui_->w2x2_4;
    default:
        return ui_->w2x2_1;
    }
}

QWidget* VideoTagLayoutWidget::panelControlWidget()
{
    return ui_->PanelControl;
}

void VideoTagLayoutWidget::applyFilter()
{
    proxy_.clearTextFilters();
    proxy_.titleFilter = ui_->leTitleFilter->text();
    // Takes the entry's data, not its label; UserRole is where addItem stored it.
    proxy_.statusFilter = ui_->cbStatusFilter->currentData(Qt::UserRole).toString();
    proxy_.from = timeRangeStart_;
    proxy_.to = timeRangeEnd_;
    // The texts are read from the column that bindDeviceFilter chose, so they are camera names
    // once the filter is bound.
    proxy_.deviceFilter = ui_->cbDeviceFilter->checkableModel()->checkedTexts(ui_->cbDeviceFilter->modelColumn());
    // The fields set above are plain members whose change the proxy cannot notice; without this
    // call the table would keep showing the old rows.
    proxy_.invalidateFilter();
    ui_->twVideoTag->viewport()->update();
}

// Picking and clearing both come through here, which keeps the button's text and the filter in
// step.
void VideoTagLayoutWidget::setTimeRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    timeRangeStart_ = start;
    timeRangeEnd_ = end;
    showTimeRangeText();
    applyFilter();
}

void VideoTagLayoutWidget::showTimeRangeText()
{
    // A value of 0 means that the end is not set. Only with both ends set does the button show
    // them, one per line; otherwise it shows the placeholder.
    if (timeRangeStart_.value() != 0 && timeRangeEnd_.value() != 0) {
        ui_->btDateTimeFilter->setText(
            QStringLiteral("%1\n%2").arg(QString::fromStdString(timeRangeStart_.dateTimeStringMs()),
                                         QString::fromStdString(timeRangeEnd_.dateTimeStringMs())));
    } else {
        ui_->btDateTimeFilter->setText(videoTagNoRangeText());
    }
}

int VideoTagLayoutWidget::run(QDialog& dialog)
{
    // A set runDialog replaces exec and must return the dialog's result code the same way, because
    // the callers act on it.
    return runDialog ? runDialog(dialog) : dialog.exec();
}

void VideoTagLayoutWidget::pickTimeRange()
{
    DateTimeRangePicker picker;
    // Only ends that are set are passed on, so an unset one leaves the picker with its own initial
    // value.
    if (timeRangeStart_.value() != 0) {
        picker.setStart(timeRangeStart_);
    }
    if (timeRangeEnd_.value() != 0) {
        picker.setEnd(timeRangeEnd_);
    }
    // Anything but 1, the value of QDialog::Accepted, leaves the stored range and the filter
    // untouched.
    if (run(picker) != 1) {
        return;
    }
    setTimeRange(picker.start(), picker.end());
}

void VideoTagLayoutWidget::clearTimeRange()
{
    setTimeRange(kova::TDateTime(), kova::TDateTime());
}

void VideoTagLayoutWidget::setLayoutIcon(bool hovered)
{
    // The icon shows the arrangement a click would lead to, not the present one: with layoutType_
    // 2 it is the full-screen picture, otherwise the 2x2 one. Green is for the pointer being over
    // the button.
    const char* path = layoutType_ == 2 ? (hovered ? kVideoTagIconFullGreen : kVideoTagIconFullGrey)
                                        : (hovered ? kVideoTagIcon2x2Green : kVideoTagIcon2x2Grey);
    ui_->pbChangeLayoutType->setIcon(QIcon(QString::fromLatin1(path)));
}

// The stack's page and layoutType_ move together, page 0 with type 1 and page 1 with type 2;
// setLayoutIcon picks its picture by the type, so they must not drift apart.
void VideoTagLayoutWidget::switchPanels()
{
    if (layoutType_ == 2) {
        ui_->swVideoLayout->setCurrentIndex(0);
        layoutType_ = 1;
        // Green directly, since a mouse click leaves the pointer on the button; the Leave event
        // later turns it grey.
        ui_->pbChangeLayoutType->setIcon(QIcon(QString::fromLatin1(kVideoTagIcon2x2Green)));
    } else {
        ui_->swVideoLayout->setCurrentIndex(1);
        layoutType_ = 2;
        ui_->pbChangeLayoutType->setIcon(QIcon(QString::fromLatin1(kVideoTagIconFullGreen)));
    }
    // Called last, so the owner already finds the new page and type in place.
    if (onLayoutTypeChanged) {
        onLayoutTypeChanged();
    }
}

void VideoTagLayoutWidget::editTag()
{
    // Needed although the button is disabled without the right: a double click on the table gets
    // here as well.
    if (!mayUpdate()) {
        return;
    }
    const Tag tag = getSelectedVideoTag();
    if (!tag) {
        return;
    }
    TfoTaggedVideoList dialog;
    dialog.init();
    dialog.setStartText(tag->startText);
    dialog.setTagDateText(tag->eventText);
    dialog.setEndText(tag->endText);
    dialog.setStatusText(tag->statusText());
    VideoTagDeviceNames info;
    // A tag with server id 0 is not looked up; the dialog then gets a default VideoTagDeviceNames.
    if (onDeviceInfo && tag->serverId != 0) {
        info = onDeviceInfo(tag->serverId, tag->deviceId);
    }
    dialog.setDeviceInfo(info);
    dialog.setTitle(tag->title);
    dialog.setComment(tag->comment);
    // Only the two edited texts are handed over. The table is not touched here and shows them once
    // the owner supplies the tags again.
    if (run(dialog) != 0 && onUpdateVideoTag) {
        onUpdateVideoTag(dialog.title(), dialog.comment());
    }
}

void VideoTagLayoutWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void VideoTagLayoutWidget::showEvent(QShowEvent* event)
{
    // Done before the base handles the event, so the device filter has its model when the layout
    // first appears.
    bindDeviceFilter();
    QWidget::showEvent(event);
    showTimeRangeText();
}

bool VideoTagLayoutWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->pbChangeLayoutType) {
        if (event->type() == QEvent::Enter) {
            setLayoutIcon(true);
        } else if (event->type() == QEvent::Leave) {
            setLayoutIcon(false);
        }
    }
    // The button's events are only observed and go on as usual; returning true here would keep
    // them from the button itself.
    return QWidget::eventFilter(watched, event);
}
