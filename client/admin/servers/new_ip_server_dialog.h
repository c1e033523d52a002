// The small frameless dialog in which the administrator types a recording server's address, to add a
// server ("Add new Server") or to change one's address ("Edit Server"): an IPv4 address in a masked field
// or a domain name. While the address changes the owner's check says whether it is acceptable; OK is
// enabled only for an acceptable one, and the dialog says why not.
//
//   TfoNewIpServer dialog;
//   dialog.checkAddress = [&](const std::string& text) { return controller.actions().checkAddress(text); };
//   if (dialog.execWithAddress(QString())) add(dialog.address());
//
// UI thread only; the check runs synchronously (a name lookup blocks the dialog until it answers).
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class foNewIpServer;
}

class TfoNewIpServer : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoNewIpServer(QWidget* parent = nullptr);
    ~TfoNewIpServer() override;
    TfoNewIpServer(const TfoNewIpServer&) = delete;
    TfoNewIpServer& operator=(const TfoNewIpServer&) = delete;

    // Opens the dialog modally for the address (empty: a new server); true when confirmed with OK.
    bool execWithAddress(const QString& address);
    // The dialog set up for the address as execWithAddress shows it, without running it.
    void prepare(const QString& address);
    // The domain name when that kind is checked, else the IP field's address (empty while only the mask).
    QString address() const;
    // The validation code of the entered address (0 acceptable).
    int validateAddress() const;

    Ui::foNewIpServer* form() const { return form_.get(); }

    // The entered address as UTF-8 to a code: 0 acceptable, 1 empty or not resolvable, 2 already listed, 3
    // invalid domain name, 4 or 5 no valid IP address.
    std::function<int(const std::string& address)> checkAddress;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btOK_clicked();
    void on_btCancel_clicked();
    void on_rbIpAddress_toggled(bool checked);
    void on_rbDomainName_toggled(bool checked);
    void on_leIPAddress_textChanged(const QString& text);
    void on_leDomainName_editingFinished();

private:
    void setAddress(const QString& text);
    bool isAddressEmpty() const;
    void showValidationMessage(int code);
    void revalidate();

    std::unique_ptr<Ui::foNewIpServer> form_;
    QString initialAddress_;
};
