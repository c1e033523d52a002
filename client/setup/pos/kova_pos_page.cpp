/*
 * Shows a POS record in two connection blocks and reports the operator's edits. update() writes
 * the record into the fields; an edit runs through report(), which asks the field's check and then
 * calls the matching callback, and the receiver reads the text back through a getter. That
 * receiver may push the record again from inside the callback, and reporting_ tells update() so.
 * setupUi connects the on_ slots by object name, so slot and widget names must stay in step.
 */
#include "client/setup/pos/kova_pos_page.h"

#include <QEvent>
#include <QFrame>
#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QList>

#include <utility>

#include "client/views/setup/setup_record_models.h"
#include "ui_kova_pos_page.h"

namespace {

void posPageCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

std::string posPageText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

TfoKovaPOS::TfoKovaPOS(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui_foKovaPOS>())
{
    form_->setupUi(this);
    // Each block's seven rows share the settings frame's fixed 250 pixels: its cells keep 2 pixels above and
    // below their input rather than the style's 9, so that a line edit of 25 pixels and a check box show whole.
    for (QFrame* block : {form_->frPOS, form_->frFTP}) {
        // Direct children only: frames nested inside a cell keep their own margins.
        const QList<QFrame*> cells = block->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        for (QFrame* cell : cells) {
            if (QLayout* cellLayout = cell->layout()) {
                const QMargins margins = cellLayout->contentsMargins();
                cellLayout->setContentsMargins(margins.left(), 2, margins.right(), 2);
            }
        }
    }
    addChecks();
}

void TfoKovaPOS::addChecks()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("TfoKovaPOS", text); };
    // Added in form order, because refusal() gives the reason of the first field that refuses.
    checks_.add(form_->edPOSHost, fieldHostRule(tr("POS host"), true));
    checks_.add(form_->edPOSPort, fieldPortRule(tr("POS port")));
    checks_.add(form_->edPOSUsername, fieldTextRule(tr("POS user name")));
    checks_.add(form_->edPOSPassword, fieldTextRule(tr("POS password")));
    checks_.add(form_->edFTPHost, fieldHostRule(tr("FTP host"), true));
    checks_.add(form_->edFTPPort, fieldPortRule(tr("FTP port")));
    checks_.add(form_->edFTPUsername, fieldTextRule(tr("FTP user name")));
    checks_.add(form_->edFTPPassword, fieldTextRule(tr("FTP password")));
    checks_.add(form_->edFTPPath, fieldTextRule(tr("FTP path")));
    checks_.onReasonChanged = [this](const QString& reason) {
        if (onRefusalChanged) {
            onRefusalChanged(reason);
        }
    };
    // The connection blocks grow by the reasons shown under their fields.
    form_->paPOSSettings->setMaximumHeight(QWIDGETSIZE_MAX);
    // Every keystroke of a taken text is reported at once, so a Save clicked right after typing saves it.
    const std::pair<QLineEdit*, std::function<void()> TfoKovaPOS::*> edits[] = {
        {form_->edPOSHost, &TfoKovaPOS::onPosHostChanged},
        {form_->edPOSPort, &TfoKovaPOS::onPosPortChanged},
        {form_->edPOSUsername, &TfoKovaPOS::onPosUsernameChanged},
        {form_->edPOSPassword, &TfoKovaPOS::onPosPasswordChanged},
        {form_->edFTPHost, &TfoKovaPOS::onFtpHostChanged},
        {form_->edFTPPort, &TfoKovaPOS::onFtpPortChanged},
        {form_->edFTPUsername, &TfoKovaPOS::onFtpUsernameChanged},
        {form_->edFTPPassword, &TfoKovaPOS::onFtpPasswordChanged},
        {form_->edFTPPath, &TfoKovaPOS::onFtpPathChanged},
    };
    // C++17 lambdas cannot capture structured bindings, hence the two plain copies. The lambda
    // keeps a pointer to the member, not the function in it, so a callback set after construction
    // is found at the next keystroke. textEdited does not fire for setText, so update() reports
    // nothing through it.
    for (const auto& [edit, callback] : edits) {
        QLineEdit* field = edit;
        const auto member = callback;
        connect(field, &QLineEdit::textEdited, this, [this, field, member] { report(field, this->*member); });
    }
}

// Both the keystroke and the editing-finished paths end here, so a refused text reaches no
// callback by either. Check boxes pass null, having no text to test.
void TfoKovaPOS::report(const QLineEdit* edit, const std::function<void()>& callback)
{
    // A typed text is reported before the field's own change signal reaches its check: checked here first.
    FieldCheck* check = checks_.checkOf(edit);
    if (check != nullptr) {
        check->recheck();
        if (!check->accepts()) {
            return;
        }
    }
    // Set while the callback runs, since the receiver may call update() from it. Example: the POS
    // port is reported while the FTP user name holds 300 characters and is refused. The record
    // still has the older name, and the flag lets update() leave the 300 characters in place.
    reporting_ = true;
    posPageCall(callback);
    reporting_ = false;
}

TfoKovaPOS::~TfoKovaPOS() = default;

void TfoKovaPOS::update(const GenericModel* model)
{
    const auto* pos = dynamic_cast<const SetupPosModel*>(model);
    if (pos == nullptr) {
        return;
    }
    // A copy, because setText below can change a check's reason and so run onRefusalChanged; the
    // owner's code may alter the model there, and the fields still get values of one moment.
    const SetupPosModel record(*pos);
    if (record.connected) {
        form_->laPOSConnected->setStyleSheet(QStringLiteral("QLabel { color: green }"));
        form_->laPOSConnected->setText(QCoreApplication::translate("TfoKovaPOS", "Connected"));
    } else {
        form_->laPOSConnected->setStyleSheet(QStringLiteral("QLabel { color: red }"));
        form_->laPOSConnected->setText(QCoreApplication::translate("TfoKovaPOS", "Disconnected"));
    }
    // setChecked emits no clicked signal, so the two active callbacks stay silent.
    form_->cxPOSActive->setChecked(record.posActive);
    form_->cxFTPActive->setChecked(record.ftpActive);
    const auto show = [this](QLineEdit* edit, const std::string& value) {
        const QString text = QString::fromStdString(value);
        const FieldCheck* check = checks_.checkOf(edit);
        // Outside a report a refused text gives way to the record's value.
        if (edit->text() == text || (reporting_ && check != nullptr && !check->accepts())) {
            return;
        }
        edit->setText(text);
    };
    show(form_->edPOSHost, record.posHost);
    show(form_->edPOSPort, record.posPort);
    show(form_->edPOSUsername, record.posUsername);
    show(form_->edPOSPassword, record.posPassword);
    show(form_->edFTPHost, record.ftpHost);
    show(form_->edFTPPort, record.ftpPort);
    show(form_->edFTPUsername, record.ftpUsername);
    show(form_->edFTPPassword, record.ftpPassword);
    show(form_->edFTPPath, record.ftpPath);
}

// The page is the validators' parent and frees them; QLineEdit only refers to the one it is given.
void TfoKovaPOS::setPortValidators()
{
    form_->edPOSPort->setValidator(new QIntValidator(0, 65535, this));
    form_->edFTPPort->setValidator(new QIntValidator(0, 65535, this));
}

void TfoKovaPOS::setConnectionEnabled(bool enabled)
{
    // A disabled parent disables all its children, so the page itself has to stay enabled for the
    // pump area to remain usable while only the two blocks are locked.
    if (readOnly && enabled) {
        setEnabled(true);
        form_->frPOS->setEnabled(false);
        form_->frFTP->setEnabled(false);
        return;
    }
    setEnabled(enabled);
    // Set explicitly: a block that the read-only branch disabled would stay so when only the page
    // is enabled again.
    form_->frPOS->setEnabled(enabled);
    form_->frFTP->setEnabled(enabled);
}

bool TfoKovaPOS::isPosActive() const
{
    return form_->cxPOSActive->isChecked();
}

bool TfoKovaPOS::isFtpActive() const
{
    return form_->cxFTPActive->isChecked();
}

// Like the other text getters it returns what the field shows, even a text its check refuses.
std::string TfoKovaPOS::getPosHost() const
{
    return posPageText(form_->edPOSHost);
}

std::string TfoKovaPOS::getPosPort() const
{
    return posPageText(form_->edPOSPort);
}

std::string TfoKovaPOS::getPosUsername() const
{
    return posPageText(form_->edPOSUsername);
}

std::string TfoKovaPOS::getPosPassword() const
{
    return posPageText(form_->edPOSPassword);
}

std::string TfoKovaPOS::getFtpHost() const
{
    return posPageText(form_->edFTPHost);
}

std::string TfoKovaPOS::getFtpPort() const
{
    return posPageText(form_->edFTPPort);
}

std::string TfoKovaPOS::getFtpUsername() const
{
    return posPageText(form_->edFTPUsername);
}

std::string TfoKovaPOS::getFtpPassword() const
{
    return posPageText(form_->edFTPPassword);
}

std::string TfoKovaPOS::getFtpPath() const
{
    return posPageText(form_->edFTPPath);
}

QLayout* TfoKovaPOS::pumpSettingsLayout() const
{
    return form_->gridLayout_3;
}

void TfoKovaPOS::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

void TfoKovaPOS::on_cxPOSActive_clicked()
{
    report(nullptr, onPosActiveClicked);
}

// An accepted text was already reported while it was typed, so this callback comes again with the
// same value and receivers must bear the repeat.
void TfoKovaPOS::on_edPOSHost_editingFinished()
{
    report(form_->edPOSHost, onPosHostChanged);
}

void TfoKovaPOS::on_edPOSPort_editingFinished()
{
    report(form_->edPOSPort, onPosPortChanged);
}

void TfoKovaPOS::on_edPOSUsername_editingFinished()
{
    report(form_->edPOSUsername, onPosUsernameChanged);
}

void TfoKovaPOS::on_edPOSPassword_editingFinished()
{
    report(form_->edPOSPassword, onPosPasswordChanged);
}

void TfoKovaPOS::on_cxFTPActive_clicked()
{
    report(nullptr, onFtpActiveClicked);
}

void TfoKovaPOS::on_edFTPHost_editingFinished()
{
    report(form_->edFTPHost, onFtpHostChanged);
}

void TfoKovaPOS::on_edFTPPort_editingFinished()
{
    report(form_->edFTPPort, onFtpPortChanged);
}

void TfoKovaPOS::on_edFTPUsername_editingFinished()
{
    report(form_->edFTPUsername, onFtpUsernameChanged);
}

void TfoKovaPOS::on_edFTPPassword_editingFinished()
{
    report(form_->edFTPPassword, onFtpPasswordChanged);
}

void TfoKovaPOS::on_edFTPPath_editingFinished()
{
    report(form_->edFTPPath, onFtpPathChanged);
}
