// A one-line edit for an IPv4 address, shown as four octet fields of up to three digits between dots (the
// input mask alone governs typing). Forms colour or accept their input with its tests:
//
//   IpAddressEdit edit;             // empty: isEmpty, not complete, not valid
//   edit.multicast = true;          // valid only with a first octet in 224..239
//   if (edit.isValid()) { use(edit.address()); }
//
// UI thread only.
#pragma once

#include "client/widgets/controls/custom_line_edit.h"

class IpAddressEdit : public QCustomLineEdit {
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // No text, or the separators alone ("...").
    bool isEmpty() const;
    // Every octet holds at least one digit.
    bool isComplete() const;
    // The text as typed, leading zeros kept; empty while isEmpty.
    QString address() const;
    // The address passes the project's IPv4 check with the multicast flag (0.0.0.0 and 255.255.255.255 are
    // invalid, every octet at most 255).
    bool isValid() const;

    bool multicast = false;
};
