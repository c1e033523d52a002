// The dialog that adds a monitor (a decoder, another client's monitor or a hardware decoder) or edits one:
// name, kind and address, each checked as it is typed; the first error stands under the fields and OK is
// enabled only while everything is valid. A local monitor's edit shows the name alone.
//
//   MonitorAddView view;
//   view.nameCheck = ...;  view.addressCheck = ...;
//   if (view.execAdd()) { kind = view.monitorKind(); address = view.address(); name = view.name(); }
//
// A typed address is checked at once when it is a number form; any other text is resolved off the UI
// thread and OK waits for the answer (addressResolved). UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IpAddressEdit;
class QComboBox;
class QCustomLabel;
class QCustomLineEdit;
class QCustomPushButton;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

class Ui_MonitorAddView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QVBoxLayout* verticalLayout_4 = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* paControls = nullptr;
    QFormLayout* formLayout = nullptr;
    QCustomLabel* laName = nullptr;
    QCustomLineEdit* edName = nullptr;
    QCustomLabel* laType = nullptr;
    QComboBox* cbType = nullptr;
    QCustomLabel* laAddress = nullptr;
    IpAddressEdit* edAddress = nullptr;
    QLabel* message = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* line = nullptr;
    QFrame* paBottomPanel = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QCustomPushButton* btOk = nullptr;
    QCustomPushButton* btCancel = nullptr;
};

class MonitorAddView : public QCustomDialog {
    Q_OBJECT

public:
    // A check sets ok to false to refuse the value and may write its message into error.
    using Check = std::function<void(const std::string& value, bool& ok, std::string& error)>;
    // The first IPv4 address of a host in dotted form; empty when there is none. May block.
    using Resolver = std::function<std::string(const std::string& host)>;

    // The keys of the errors, in the order firstErrorText looks them up backwards.
    static constexpr int kNameError = 1;
    static constexpr int kAddressError = 3;

    explicit MonitorAddView(QWidget* parent = nullptr);
    ~MonitorAddView() override;

    // prepareAdd and the modal run; true when it ended with OK.
    bool execAdd();
    bool execEdit();
    // What execAdd and execEdit do before the modal run: title, fields shown, message hidden, OK disabled.
    void prepareAdd();
    void prepareEdit();

    // Shown: type and address rows, 400 x 210. Hidden: no kind chosen, 400 x 150.
    void setTypeAndAddressVisible(bool visible);
    // The kind chosen in the type box (1, 2 or 3); 0 without a choice.
    int32_t monitorKind() const;
    // Kinds 1 to 3 are chosen; any other leaves no choice.
    void setMonitorKind(int32_t kind);
    std::string name() const;
    void setName(const std::string& name);
    std::string address() const;
    void setAddress(const std::string& address);
    void setTitle(const QString& text);

    // False while an error is recorded or an address is being resolved; else the name must not be empty,
    // and while the address field is on screen the address must be complete.
    bool isValid() const;
    // The address error, else the name error; empty without error.
    std::string firstErrorText() const;
    Ui_MonitorAddView* form() const { return ui_.get(); }

    Check nameCheck;
    Check addressCheck;
    // Replaces the system resolver (tests); called off the UI thread.
    Resolver resolver;

signals:
    // The answer for a resolved address text arrived and was applied.
    void addressResolved();

private slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_edName_textChanged(const QString& text);
    void on_edAddress_textChanged(const QString& text);
    void on_cbType_activated(int index);

private:
    void setError(int key, const std::string& text);
    void clearError(int key);
    void updateState();
    // The address check's verdict for a text whose resolution gave the dotted address (empty: none).
    void applyAddress(const std::string& typed, const std::string& resolved, bool complete);
    void resolveInBackground(const std::string& typed);

    friend class MonitorAddressAnswer;
    void applyResolved(uint64_t generation, const std::string& typed, const std::string& resolved);

    std::unique_ptr<Ui_MonitorAddView> ui_;
    std::map<int, std::string> errors_;
    bool addressPristine_ = true;
    // The resolution whose answer is awaited; older answers are dropped.
    uint64_t resolveGeneration_ = 0;
    bool resolving_ = false;
};

// The answer of one background resolution, made on the UI thread, which also starts the resolver's thread.
// The thread stores what it found under the answer's lock and then queues deliver, which runs on the UI
// thread: it joins the thread (only its return is left), hands the answer to the dialog when it is still
// there, and deletes the answer. So nothing the thread touches is freed before it is done, and a dialog
// that went first is never reached.
class MonitorAddressAnswer : public QObject {
    Q_OBJECT

public:
    MonitorAddressAnswer(MonitorAddView* view, uint64_t generation, std::string typed);

    // Runs the resolver with the typed text on a thread of its own.
    void start(std::function<std::string(const std::string& host)> resolve);

public slots:
    void deliver();

private:
    QPointer<MonitorAddView> view_;  // UI thread only.
    const uint64_t generation_;
    const std::string typed_;
    std::mutex mutex_;
    std::string resolved_;  // Guarded by mutex_.
    std::thread thread_;
};
