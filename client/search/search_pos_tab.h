// The POS tab of the search layout: a fuel station's point-of-sale events (nozzle out or in, filling started
// or ended), optionally limited to a time range, a pump, a filling token and a ticket number, asked of one
// server (or all) as command 0x400300F6 with the 56-byte filter. The form writes the tab's filter as the
// operator edits it; the search only sends it.
//
//   CtrlSearchPOS tab;
//   tab.setServers(servers);                    // the server box
//   tab.form()->widgets()->cxPump->click();     // pump = the spin box's value
//   tab.buildAndSendSearch();                   // to the chosen server (its management server), or to all
//
// UI thread, except acceptsSignal (see CtrlSearchBasic).
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_tab.h"
#include "common/model/analytics/messages/pos_search_request.h"

#include <QPointer>

#include <cstdint>
#include <string>

class Ui_foKovaSearchPOS;

// The event kind and code of the event type box's row (0 and 0 for any other row).
struct PosSearchEventKind {
    int32_t kind = 0;
    int32_t code = 0;
};
PosSearchEventKind posSearchEventKind(int row);
// A ticket text as the filter takes it: the blank-trimmed text read whole as a decimal number; 0 (any) for
// an empty text, one with anything but digits, or one beyond 64 bits.
int64_t posSearchTicketNumber(const std::string& text);
// A filling token text: an unsigned decimal with leading blanks; -1 (any) when empty or no number.
int32_t posSearchFillingToken(const std::string& text);

class TfoKovaSearchPOS : public KovaSearchBasicViewWithServer {
    Q_OBJECT

public:
    explicit TfoKovaSearchPOS(QWidget* parent = nullptr);
    ~TfoKovaSearchPOS() override;

    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;
    QComboBox* serverComboBox() const override;

    // The filter the form writes (not owned; null until the tab connects it).
    void setFilter(vms_common::kova_core::PosSearchRequest* filter) { filter_ = filter; }

    Ui_foKovaSearchPOS* widgets() const { return ui_; }

private slots:
    void on_cxDateTimeRange_clicked(bool checked);
    void on_cxPump_clicked(bool checked);
    void on_cxFillingToken_clicked(bool checked);
    void on_cxTicket_clicked(bool checked);
    void on_dtStartDateTime_dateTimeChanged(const QDateTime& value);
    void on_dtEndDateTime_dateTimeChanged(const QDateTime& value);
    void on_sePump_valueChanged(int value);
    void on_edFillingToken_textEdited(const QString& text);
    void on_edTicket_textEdited(const QString& text);
    void on_cbEventType_activated(int index);
    void on_cbEventType_editTextChanged(const QString& text);
    void on_cxEventType_clicked(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateEventKind();

    Ui_foKovaSearchPOS* ui_;  // Owned.
    vms_common::kova_core::PosSearchRequest* filter_ = nullptr;  // Not owned.
};

class CtrlSearchPOS : public CtrlSearchBasic {
public:
    CtrlSearchPOS();
    // The view stays with the host form's tab widget; one never placed there goes with the tab.
    ~CtrlSearchPOS() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchPOS* form() const { return form_; }
    // Names that hold "POS." anywhere.
    bool acceptsSignal(const Signal& signal) override;
    // The filter to the chosen server (0: every server); the sender's result, false without one.
    bool buildAndSendSearch() override;
    // The base's, then the form writes this tab's filter.
    void connectView() override;

    const vms_common::kova_core::PosSearchRequest& filter() const { return filter_; }

private:
    QPointer<TfoKovaSearchPOS> form_;
    vms_common::kova_core::PosSearchRequest filter_;
};
