/*
 * Keeps a POS search filter in step with the form while the operator edits, so that a search only
 * has to serialise and send it. The controller owns the filter and lends the form its address in
 * connectView; the slots write to it only while that address is set. Each criterion has a check
 * box: ticking it copies the field's present value into the filter, clearing it writes the value
 * for "any". The controller's destructor takes the address back before the filter goes.
 */
#include "client/search/search_pos_tab.h"

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"

#include "ui_search_pos_form.h"

#include <QEvent>

#include <charconv>
#include <limits>

// Rows are positions in cbEventType, so these cases and the box's items must change together. -1,
// Qt's index for no current item, gives 0 and 0.
PosSearchEventKind posSearchEventKind(int row)
{
    switch (row) {
    case 0:
        return {3, 2};  // NozzleOut
    case 1:
        return {3, 4};  // NozzleIn
    case 2:
        return {1, 1};  // FillingStarted
    case 3:
        return {1, 2};  // FillingEnded
    default:
        return {0, 0};
    }
}

int64_t posSearchTicketNumber(const std::string& text)
{
    const std::string trimmed = kova::trim(text);
    if (trimmed.empty()) {
        return 0;
    }
    uint64_t value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // from_chars stops at the first non-digit: "12a" reads 12 but leaves the pointer at the "a",
    // so the result is 0, while " 0042 " gives 42.
    const std::from_chars_result read = std::from_chars(first, last, value);
    // Whole text, digits only (from_chars takes no sign for unsigned), within 64 bits.
    if (read.ec != std::errc() || read.ptr != last || *first == '+' || *first == '-') {
        return 0;
    }
    // Values above the signed range keep their bits: 18446744073709551615 becomes -1.
    return static_cast<int64_t>(value);
}

int32_t posSearchFillingToken(const std::string& text)
{
    // The fallback 4294967295 turns into -1 in the cast, the same value that a cleared box writes.
    return static_cast<int32_t>(kova::strToUIntDef(text, std::numeric_limits<unsigned>::max()));
}

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchPOS

TfoKovaSearchPOS::TfoKovaSearchPOS(QWidget* parent) : KovaSearchBasicViewWithServer(parent), ui_(new Ui_foKovaSearchPOS)
{
    ui_->setupUi(this);
    name = kSearchViewPos;
    initDateTimeEdits();
}

TfoKovaSearchPOS::~TfoKovaSearchPOS()
{
    delete ui_;
}

QDateTimeEdit* TfoKovaSearchPOS::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchPOS::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

QComboBox* TfoKovaSearchPOS::serverComboBox() const
{
    return ui_->cbServer;
}

void TfoKovaSearchPOS::on_cxDateTimeRange_clicked(bool checked)
{
    ui_->dtStartDateTime->setEnabled(checked);
    ui_->dtEndDateTime->setEnabled(checked);
    if (filter_ == nullptr) {
        return;
    }
    // Both ends are copied on ticking, because edits made while the box was clear did not reach
    // the filter.
    filter_->start = checked ? startDateTime() : kova::TDateTime();
    filter_->end = checked ? endDateTime() : kova::TDateTime();
}

// The time, pump, token and ticket fields can change only while their box is checked; a value set while it
// is not (by code) stays out of the filter, which then keeps "any".

void TfoKovaSearchPOS::on_dtStartDateTime_dateTimeChanged(const QDateTime& /*value*/)
{
    if (filter_ != nullptr && ui_->cxDateTimeRange->isChecked()) {
        filter_->start = startDateTime();
    }
}

void TfoKovaSearchPOS::on_dtEndDateTime_dateTimeChanged(const QDateTime& /*value*/)
{
    if (filter_ != nullptr && ui_->cxDateTimeRange->isChecked()) {
        filter_->end = endDateTime();
    }
}

void TfoKovaSearchPOS::on_cxPump_clicked(bool checked)
{
    if (filter_ != nullptr) {
        // With the spin box at 4, ticking gives 4 and clearing gives 0. If it moves to 6 while the
        // box is clear, the filter stays 0 until the next tick.
        filter_->pump = checked ? ui_->sePump->value() : 0;
    }
}

void TfoKovaSearchPOS::on_sePump_valueChanged(int value)
{
    if (filter_ != nullptr && ui_->cxPump->isChecked()) {
        filter_->pump = value;
    }
}

void TfoKovaSearchPOS::on_cxFillingToken_clicked(bool checked)
{
    if (filter_ != nullptr) {
        // "Any" is -1 here and not 0, since the text "0" is read as token 0.
        filter_->fillingToken = checked ? posSearchFillingToken(ui_->edFillingToken->text().toStdString()) : -1;
    }
}

// Qt raises textEdited for the user's typing only; setText from code leaves the filter as it is
// until the next edit or click.
void TfoKovaSearchPOS::on_edFillingToken_textEdited(const QString& text)
{
    if (filter_ != nullptr && ui_->cxFillingToken->isChecked()) {
        filter_->fillingToken = posSearchFillingToken(text.toStdString());
    }
}

void TfoKovaSearchPOS::on_cxTicket_clicked(bool checked)
{
    if (filter_ != nullptr) {
        filter_->ticket = checked ? posSearchTicketNumber(ui_->edTicket->text().toStdString()) : 0;
    }
}

void TfoKovaSearchPOS::on_edTicket_textEdited(const QString& text)
{
    if (filter_ != nullptr && ui_->cxTicket->isChecked()) {
        filter_->ticket = posSearchTicketNumber(text.toStdString());
    }
}

// Kind and code are written together, so the filter does not mix two rows: row 3 gives 1 and 2, a
// cleared box 0 and 0.
void TfoKovaSearchPOS::updateEventKind()
{
    if (filter_ == nullptr) {
        return;
    }
    const PosSearchEventKind kind =
        ui_->cxEventType->isChecked() ? posSearchEventKind(ui_->cbEventType->currentIndex()) : PosSearchEventKind();
    filter_->eventGroup = kind.kind;
    filter_->eventCode = kind.code;
}

void TfoKovaSearchPOS::on_cbEventType_activated(int /*index*/)
{
    updateEventKind();
}

void TfoKovaSearchPOS::on_cbEventType_editTextChanged(const QString& /*text*/)
{
    updateEventKind();
}

void TfoKovaSearchPOS::on_cxEventType_clicked(bool /*checked*/)
{
    updateEventKind();
}

void TfoKovaSearchPOS::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchPOS

CtrlSearchPOS::CtrlSearchPOS() : form_(new TfoKovaSearchPOS)
{
    connectView();
}

CtrlSearchPOS::~CtrlSearchPOS()
{
    if (form_) {
        form_->clearCallbacks();
        // The filter dies with the controller while a placed form lives on; with null, the form's
        // slots skip the writing.
        form_->setFilter(nullptr);
        if (form_->parent() == nullptr) {
            delete form_.data();
        }
    }
}

void CtrlSearchPOS::connectView()
{
    CtrlSearchBasic::connectView();
    // Only the address is handed over; values already in the widgets enter the filter through
    // later slot calls.
    form_->setFilter(&filter_);
}

bool CtrlSearchPOS::acceptsSignal(const Signal& signal)
{
    return signal.text.find("POS.") != std::string::npos;
}

bool CtrlSearchPOS::buildAndSendSearch()
{
    const uint64_t serverId = form_->selectedServerId();
    // A range of 0 is the filter's "any time".
    if (filter_.start.value() == 0 && filter_.end.value() == 0) {
        setSearchedSpanUnbounded();
    } else {
        setSearchedSpan(filter_.start, filter_.end);
    }
    Packet packet(vms_common::kova_core::kCmdPosSearch);
    filter_.toPacket(packet);
    return send(serverId, &packet);
}
