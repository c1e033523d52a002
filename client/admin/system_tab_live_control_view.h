// The client settings page of the CCTV keyboard that steers PTZ cameras: active, type, serial port number
// and custom buttons, and whether the keyboard answers; a port outside 1..16 is said under its field and
// not taken. A view of a SystemTabLiveControlModel: an update
// from the model sets the widgets without calling any callback; a change on the page calls its callback,
// which the owner uses to copy the page's readers into the model and apply them to the keyboard.
//
//   page->onTypeChanged = [&] { model.keyboardType = page->keyboardType(); apply(); };
//   ...                                    // the three other callbacks alike
//   page->fillKeyboardTypes();
//   model.addView(page);
//
// UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class SystemTabLiveControlView;
}

class SystemTabLiveControlView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit SystemTabLiveControlView(QWidget* parent = nullptr);
    ~SystemTabLiveControlView() override;

    // Once, after the callbacks are installed: the port validator (1 to 16), the eight keyboard types,
    // inactive, port "1", the first type, "Disconnected".
    void fillKeyboardTypes();

    // The type code of the selected entry (0 when none).
    int keyboardType() const;
    bool isKeyboardActive() const;
    // The port text as a decimal number; 0 when it is not one.
    int keyboardPort() const;
    bool useCustomButtons() const;

    // Takes only a SystemTabLiveControlModel; calls no callback.
    void update(const GenericModel* model) override;

    Ui::SystemTabLiveControlView& form() const { return *form_; }

    // Each may be empty.
    std::function<void()> onTypeChanged;
    std::function<void()> onActiveChanged;
    std::function<void()> onPortChanged;
    std::function<void()> onCustomButtonsChanged;
    // The port's reason, whenever it changes: shown when the user typed a port the keyboard cannot have,
    // empty once the field holds a port it can.
    std::function<void(const QString& reason)> onPortRefusalChanged;

    // The keyboard types whose own button map is fixed, so the custom buttons row is hidden for them.
    static bool hidesCustomButtons(int type);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbKeyboardType_currentIndexChanged(int index);
    void on_cxKeyboardActive_clicked();
    void on_edKeyboardPort_textEdited(const QString& text);
    void on_cbCustomButtons_clicked();

private:
    void showConnected(bool connected);
    // "Connected", or why not: on a serial port that is switched on, that no keyboard answers on it.
    QString connectionText() const;

    std::unique_ptr<Ui::SystemTabLiveControlView> form_;
    // Why the typed port is not taken, under the port field; hidden while the port is right.
    QLabel* portReason_ = nullptr;
    // The port the model last gave the field.
    int shownPort_ = -1;
    bool callbacksAllowed_ = true;  // off while the widgets follow the model
    bool connected_ = false;
    // The model's keyboard switched on, its type and port, for the connection's text.
    bool active_ = false;
    int type_ = 0;
    int port_ = 0;
};
