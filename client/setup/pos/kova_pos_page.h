// The setup mode's "POS" page: how the selected recording server reaches the fuel station's point-of-sale
// system and an FTP server, whether the server is connected to the POS system, and below them the area
// for the pump overview. It shows the SetupPosModel its controller pushes and reports each edit; the
// controller reads the edited value back through the getters.
//
//   TfoKovaPOS page;
//   page.onPosHostChanged = [&] { model.posHost = page.getPosHost(); ... };
//   model.addView(&page); model.notifyViews();
//
// Each edit is reported as it is typed and when its editing finishes, but only while its field takes the text:
// a field that refuses its input (a port outside 0 to 65535, a host that is no address, a text longer than
// 256 characters) shows the reason under itself, reports nothing, and tells onRefusalChanged.
//
// UI thread only. Texts are UTF-8 in the model.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/widgets/base/custom_widget.h"
#include "client/widgets/inputs/field_check.h"
#include "common/base/models/generic_model.h"

class QLayout;
class QLineEdit;
class Ui_foKovaPOS;

class TfoKovaPOS : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit TfoKovaPOS(QWidget* parent = nullptr);
    ~TfoKovaPOS() override;
    TfoKovaPOS(const TfoKovaPOS&) = delete;
    TfoKovaPOS& operator=(const TfoKovaPOS&) = delete;

    // Full refresh from a SetupPosModel; other models are ignored. Raises no callback. A field that already
    // shows its value is left alone (its cursor stays), and while an edit is being reported a field that
    // refuses its text keeps it, so the operator's input stays with its reason.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // Both port edits accept whole numbers from 0 to 65535 only.
    void setPortValidators();
    // Read-only and enabled: the page enabled, the two connection blocks not; otherwise all follow enabled.
    void setConnectionEnabled(bool enabled);

    bool isPosActive() const;
    bool isFtpActive() const;
    std::string getPosHost() const;
    std::string getPosPort() const;
    std::string getPosUsername() const;
    std::string getPosPassword() const;
    std::string getFtpHost() const;
    std::string getFtpPort() const;
    std::string getFtpUsername() const;
    std::string getFtpPassword() const;
    std::string getFtpPath() const;
    QLayout* pumpSettingsLayout() const;
    // The checks of the line edits, in form order.
    const FieldCheckGroup& checks() const { return checks_; }
    // The reason of the first field that refuses its input; empty when all take it.
    QString refusal() const { return checks_.reason(); }

    std::function<void()> onPosActiveClicked;
    std::function<void()> onPosHostChanged;
    std::function<void()> onPosPortChanged;
    std::function<void()> onPosUsernameChanged;
    std::function<void()> onPosPasswordChanged;
    std::function<void()> onFtpActiveClicked;
    std::function<void()> onFtpHostChanged;
    std::function<void()> onFtpPortChanged;
    std::function<void()> onFtpUsernameChanged;
    std::function<void()> onFtpPasswordChanged;
    std::function<void()> onFtpPathChanged;
    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cxPOSActive_clicked();
    void on_edPOSHost_editingFinished();
    void on_edPOSPort_editingFinished();
    void on_edPOSUsername_editingFinished();
    void on_edPOSPassword_editingFinished();
    void on_cxFTPActive_clicked();
    void on_edFTPHost_editingFinished();
    void on_edFTPPort_editingFinished();
    void on_edFTPUsername_editingFinished();
    void on_edFTPPassword_editingFinished();
    void on_edFTPPath_editingFinished();

private:
    void addChecks();
    // Calls the edit's callback when its field takes the text.
    void report(const QLineEdit* edit, const std::function<void()>& callback);

    std::unique_ptr<Ui_foKovaPOS> form_;
    FieldCheckGroup checks_;
    bool reporting_ = false;
};
