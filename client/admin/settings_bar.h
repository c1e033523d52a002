// The button bar of setup mode: add, delete, copy and edit items of the current setup page, find devices,
// find other clients, edit the video wall, and "Apply", "Revert" and "Save". The bar knows nothing of the
// pages: its owner picks the buttons per page by bit masks, sets tool tips and installs the callbacks.
//
//   bar.setButtonsVisible(TfoSettings::kAdd | TfoSettings::kDelete | TfoSettings::kFindDevices);
//   bar.onAdd = [&] { page->add(); };
//
// "Revert" asks first; the Backspace and Delete keys act as the delete button. While a field of a page refuses
// its input (setRefusal), "Apply" and "Save" stay disabled and the bar shows the field's reason beside them.
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

class QLabel;
class QPushButton;

namespace Ui {
class foSettings;
}

class TfoSettings : public QCustomWidget {
    Q_OBJECT

public:
    // Button bits of the masks; the bit number is the button's index. Bit 9 has no button.
    enum Button : uint16_t {
        kAdd = 1 << 0,
        kDelete = 1 << 1,
        kCopy = 1 << 2,
        kEdit = 1 << 3,
        kApply = 1 << 4,
        kRevert = 1 << 5,
        kSave = 1 << 6,
        kFindRemoteStations = 1 << 7,
        kEditVideoWall = 1 << 8,
        kFindDevices = 1 << 10,
    };

    explicit TfoSettings(QWidget* parent = nullptr);
    ~TfoSettings() override;

    // Enables "Revert" and "Save" together and keeps the flag ("Save" stays disabled while refused).
    void setModified(bool modified);
    bool isModified() const { return modified_; }
    // "Apply" stays disabled while refused.
    void setApplyEnabled(bool enabled);
    // The reason a field of the shown pages refuses its input, shown on the bar and as the tool tip of "Apply"
    // and "Save", which stay disabled until the reason is empty again.
    void setRefusal(const QString& reason);
    const QString& refusal() const { return refusal_; }
    // The label that shows the refusal; hidden while there is none.
    QLabel* refusalLabel() const { return refusalLabel_; }
    // Shows the buttons whose bits are set, hides the others.
    void setButtonsVisible(uint16_t mask);
    // Enables or disables add, delete, copy, edit and find devices only.
    void setButtonsEnabled(uint16_t mask);
    // Apply, Revert and Save disabled, not modified, the bar shown with every button hidden.
    void reset();
    void hideButtons();
    void setFindDevicesText(const QString& text);
    // The button of that index; null for 9 and indexes outside 0 to 10.
    QPushButton* button(int index) const;
    // Ignored for an index without a button.
    void setButtonToolTip(int index, const QString& text);

    Ui::foSettings& form() const { return *form_; }

    // Each may be empty; the revert callback gets false.
    std::function<void()> onSave;
    std::function<void(bool)> onRevert;
    std::function<void()> onApply;
    std::function<void()> onAdd;
    std::function<void()> onDelete;
    std::function<void()> onCopy;
    std::function<void()> onEdit;
    std::function<void()> onFindDevices;
    std::function<void()> onFindRemoteStations;
    std::function<void()> onEditVideoWall;

protected:
    // Backspace and Delete run the delete callback; no key goes on to the parent.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btAdd_clicked();
    void on_btDelete_clicked();
    void on_btCopy_clicked();
    void on_btEdit_clicked();
    void on_btApply_clicked();
    void on_btRevert_clicked();
    void on_btSave_clicked();
    void on_btFindTovan_clicked();
    void on_btVideowallEdit_clicked();
    void on_btFindDevices_clicked();

private:
    void applyButtonStates();

    std::unique_ptr<Ui::foSettings> form_;
    QLabel* refusalLabel_ = nullptr;  // Owned by the form.
    bool modified_ = false;
    bool applyWanted_ = false;
    QString refusal_;
};
