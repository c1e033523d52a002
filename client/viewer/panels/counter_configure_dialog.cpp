/*
 * Edits a private copy of a counter panel's two event settings. The constructor builds the form
 * and fills both lists, so that setConfigInfo finds entries to select. From then on one slot
 * copies the four widgets into info_ after a user's change, which leaves nothing to gather on OK;
 * given_ holds what on_btCancel_clicked puts back.
 */
#include "client/viewer/panels/counter_configure_dialog.h"

#include "ui_counter_configure_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/base/events/event_types.h"
#include "common/translator/translator.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Entries flagged so are never offered for selection ("MacroExecute").
constexpr int kNotSelectable = 2;

// Looks the entry up by the name in its item data, not by the translated text on screen. A name
// that is not found gives -1, which leaves the box with no current entry.
void selectEventName(QComboBox* box, const std::string& name)
{
    box->setCurrentIndex(
        box->findData(QString::fromStdString(name), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

CounterConfigureDialog::CounterConfigureDialog(QWidget* parent) : QDialog(parent), ui_(new Ui_CounterConfigureDialog())
{
    ui_->setupUi(this);
    // textActivated is sent only for the user's own choice, so selecting an entry in setConfigInfo
    // does not run the slot; textChanged below is also sent for setText.
    connect(ui_->counterIncrementEventName, &QComboBox::textActivated, this,
            &CounterConfigureDialog::counterDatabaseConfigChanged);
    connect(ui_->counterDecrementEventName, &QComboBox::textActivated, this,
            &CounterConfigureDialog::counterDatabaseConfigChanged);
    connect(ui_->counterIncrementEventValue, &QLineEdit::textChanged, this,
            &CounterConfigureDialog::counterDatabaseConfigChanged);
    connect(ui_->counterDecrementEventValue, &QLineEdit::textChanged, this,
            &CounterConfigureDialog::counterDatabaseConfigChanged);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    fillEventTypes();
}

CounterConfigureDialog::~CounterConfigureDialog()
{
    delete ui_;
}

void CounterConfigureDialog::fillEventTypes()
{
    const ryx::Translator translator;
    for (QComboBox* box : {ui_->counterIncrementEventName, ui_->counterDecrementEventName}) {
        box->clear();
        box->addItem(QString(), QString());
        for (const EventTypeInfo& type : eventTypes()) {
            // Tests one bit: flags of 3 (1 + 2) skip the type, flags of 1 or 4 offer it.
            if ((type.flags & kNotSelectable) != 0) {
                continue;
            }
            // The translated text is for display; the untranslated name goes along as item data
            // and is what ends up in the info, whatever the language.
            box->addItem(QString::fromStdString(translator.translate("Signal", type.name)),
                         QString::fromStdString(type.name));
        }
    }
}

void CounterConfigureDialog::setConfigInfo(const CounterConfigInfo& info)
{
    info_ = info;
    given_ = info;
    // Without the blocks, the first setText could run counterDatabaseConfigChanged while the
    // decrement field still shows its former text, and that text would land in info_.
    const QSignalBlocker blockIncrement(ui_->counterIncrementEventValue);
    const QSignalBlocker blockDecrement(ui_->counterDecrementEventValue);
    selectEventName(ui_->counterIncrementEventName, info.incrementEventName);
    selectEventName(ui_->counterDecrementEventName, info.decrementEventName);
    ui_->counterIncrementEventValue->setText(QString::fromStdString(info.incrementEventValue));
    ui_->counterDecrementEventValue->setText(QString::fromStdString(info.decrementEventValue));
}

void CounterConfigureDialog::counterDatabaseConfigChanged(const QString& /*unused*/)
{
    // A list left on no entry keeps the stored name (an event type the catalogue no longer offers).
    if (ui_->counterIncrementEventName->currentIndex() >= 0) {
        info_.incrementEventName = ui_->counterIncrementEventName->currentData().toString().toStdString();
    }
    info_.incrementEventValue = ui_->counterIncrementEventValue->text().toStdString();
    if (ui_->counterDecrementEventName->currentIndex() >= 0) {
        info_.decrementEventName = ui_->counterDecrementEventName->currentData().toString().toStdString();
    }
    info_.decrementEventValue = ui_->counterDecrementEventValue->text().toStdString();
}

void CounterConfigureDialog::on_btOk_clicked()
{
    done(1);
}

void CounterConfigureDialog::on_btCancel_clicked()
{
    // Restored before done ends exec, so the caller already reads the original info from
    // configInfo.
    info_ = given_;
    done(0);
}

void CounterConfigureDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}
