#include "client/viewer/panels/viewer_panel_button.h"

#include "ui_viewer_panel_button.h"

#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger_exception.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>

#include <utility>

namespace {

// Caption and sub-caption are operator and macro text: escaped, so they show as typed.
QString buttonScaledText(const std::string& caption, const QString& subCaption)
{
    return QStringLiteral("<strong>%1</strong><br/><font color=#C2CD23>%2</font>")
        .arg(QString::fromStdString(caption).toHtmlEscaped(), subCaption.toHtmlEscaped());
}

Qt::Alignment buttonAlignment(int alignment)
{
    switch (alignment) {
    case 0:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
}

}  // namespace

TfoViewerPanelButton::TfoViewerPanelButton(QWidget* parent) : TfoViewerPanel(parent)
{
    font.setPointSize(12);
    buttonUi = new Ui_foViewerPanelButton();
    buttonUi->setupUi(this);
    positioning.minimumSize = QSize(80, 60);
    buttonUi->laScaledLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    // The caption is shown as typed, never read as markup.
    buttonUi->laLabel->setTextFormat(Qt::PlainText);
    buttonUi->laScaledLabel->setTextFormat(Qt::RichText);
    buttonUi->laScaledLabel->hide();
    buttonUi->laLabel->hide();
    allowsMultiple = true;

    connect(buttonUi->laLabel, &QCustomLabel::mouseDown, this, &TfoViewerPanelButton::childMouseDown);
    connect(buttonUi->pbPushButton, &QCustomPushButton::mouseDown, this, &TfoViewerPanelButton::childMouseDown);
    connect(buttonUi->laLabel, &QCustomLabel::mouseMove, this,
            qOverload<Qt::MouseButton, int, int>(&TfoViewerPanelButton::childMouseMove));
    connect(buttonUi->pbPushButton, &QCustomPushButton::mouseMove, this,
            qOverload<Qt::MouseButton, Qt::MouseButtons, int, int>(&TfoViewerPanelButton::childMouseMove));
    connect(buttonUi->laLabel, &QCustomLabel::mouseUp, this, &TfoViewerPanelButton::childMouseUp);
    connect(buttonUi->pbPushButton, &QCustomPushButton::mouseUp, this, &TfoViewerPanelButton::childMouseUp);
}

TfoViewerPanelButton::~TfoViewerPanelButton()
{
    delete buttonUi;
}

void TfoViewerPanelButton::storeCacheRecord()
{
    PanelStateCache::ButtonRecord& record = PanelStateCache::instance().buttons[tag];
    record.caption = caption;
    record.subCaption = subCaption.toStdString();
    record.fontColor = fontColor;
}

void TfoViewerPanelButton::applyStyle()
{
    if (!restoring) {
        storeCacheRecord();
    }
    QString style = QStringLiteral("color: fontColor; font-family: fontFamily;");
    style.replace(QStringLiteral("fontColor"), fontColor.name());
    style.replace(QStringLiteral("fontFamily"), font.family());
    if (buttonType == 1) {
        buttonUi->pbPushButton->setFont(font);
        buttonUi->pbPushButton->setStyleSheet(style);
    } else if (buttonType == 0 || buttonType == 2) {
        buttonUi->laLabel->setAlignment(buttonAlignment(alignment));
        buttonUi->laScaledLabel->setAlignment(buttonAlignment(alignment));
        if (!editMode) {
            style += QStringLiteral(
                "border-right: 1px solid #747474; border-bottom: 1px solid #747474; border-left: 1px solid "
                "#262626; border-top: 1px solid #262626;");
        }
        buttonUi->laLabel->setFont(font);
        buttonUi->laLabel->setStyleSheet(style);
    }
}

void TfoViewerPanelButton::showScaledText()
{
    buttonUi->laScaledLabel->setText(buttonScaledText(caption, subCaption));
}

void TfoViewerPanelButton::setCaption(const std::string& text)
{
    caption = text;
    buttonUi->laLabel->setText(QString::fromStdString(text));
    buttonUi->pbPushButton->setText(QString::fromStdString(text));
    showScaledText();
    applyStyle();
}

void TfoViewerPanelButton::setSubCaption(const QString& text)
{
    subCaption = text;
    showScaledText();
    if (!restoring) {
        storeCacheRecord();
    }
}

void TfoViewerPanelButton::setButtonType(int value)
{
    buttonType = value;
    buttonUi->laLabel->setVisible(value == 0);
    buttonUi->pbPushButton->setVisible(value == 1);
    buttonUi->laScaledLabel->setVisible(value == 2);
    applyStyle();
}

void TfoViewerPanelButton::setAlignment(int value)
{
    alignment = value;
    applyStyle();
}

void TfoViewerPanelButton::setButtonFont(const QFont& value)
{
    font = value;
    applyStyle();
}

void TfoViewerPanelButton::setFontColor(const QColor& value)
{
    fontColor = value;
    applyStyle();
}

void TfoViewerPanelButton::setFontColorText(const std::string& text)
{
    setFontColor(colorFromHexString(text));
}

void TfoViewerPanelButton::setMacroUid(const QString& value)
{
    macroUid = value;
    if (onSettingsChanged) {
        onSettingsChanged(this);
    }
}

void TfoViewerPanelButton::setName(const std::string& value)
{
    TfoViewerPanel::setName(value);
    if (caption.empty()) {
        setCaption(value);
    }
}

void TfoViewerPanelButton::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    const int margin = on ? 10 : 0;
    layout()->setContentsMargins(margin, margin, margin, margin);
}

void TfoViewerPanelButton::loadTag(const kova::TIniFile& ini, const std::string& section, int index)
{
    const bool wasRestoring = std::exchange(restoring, true);
    TfoViewerPanel::loadTag(ini, section, index);
    const auto& buttons = PanelStateCache::instance().buttons;
    const auto found = buttons.find(tag);
    if (found != buttons.end()) {
        // A copy: setCaption below may not touch the entry, but the record must not change under us.
        const PanelStateCache::ButtonRecord record = found->second;
        setCaption(record.caption);
        setSubCaption(QString::fromStdString(record.subCaption));
        fontColor = record.fontColor;
        applyStyle();
    }
    restoring = wasRestoring;
}

void TfoViewerPanelButton::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    const bool wasRestoring = std::exchange(restoring, true);
    TfoViewerPanel::loadFromIni(ini, section, index);
    setButtonType(ini.readInteger(section, panelKey(index, "UserButtonType"), 0));
    alignment = ini.readInteger(section, panelKey(index, "UserButtonAlignment"), 0);
    applyStyle();
    setCaption(ini.readString(section, panelKey(index, "UserButtonCaption"), std::string()));
    setSubCaption(QString::fromStdString(ini.readString(section, panelKey(index, "UserButtonSubCaption"), "")));
    const std::string uidKey = panelKey(index, "UserButtonMacroUid");
    if (ini.valueExists(section, uidKey)) {
        macroUid = QString::fromStdString(ini.readString(section, uidKey, std::string()));
    } else if (macroUidForName) {
        // A layout saved before buttons kept their macro uid: looked up once and kept from now on.
        macroUid = macroUidForName(name);
        ini.writeString(section, uidKey, macroUid.toStdString());
    }
    fontColor =
        colorFromBgr(static_cast<unsigned>(ini.readInteger(section, panelKey(index, "UserButtonFontColor"), 0)));
    font.setPointSize(ini.readInteger(section, panelKey(index, "UserButtonFontSize"), 12));
    font.setFamily(QString::fromStdString(ini.readString(section, panelKey(index, "UserButtonFontName"), "")));
    font.setUnderline(ini.readBool(section, panelKey(index, "UserButtonFontUnderline"), false));
    font.setStrikeOut(ini.readBool(section, panelKey(index, "UserButtonFontStrikeOut"), false));
    font.setWeight(ini.readBool(section, panelKey(index, "UserButtonFontBold"), false) ? QFont::Bold : QFont::Normal);
    font.setStyle(ini.readBool(section, panelKey(index, "UserButtonFontItalic"), false) ? QFont::StyleItalic
                                                                                        : QFont::StyleNormal);
    applyStyle();
    restoring = wasRestoring;
}

void TfoViewerPanelButton::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    ini.writeInteger(section, panelKey(index, "UserButtonType"), buttonType);
    ini.writeString(section, panelKey(index, "UserButtonCaption"), caption);
    ini.writeString(section, panelKey(index, "UserButtonSubCaption"), subCaption.toStdString());
    ini.writeInteger(section, panelKey(index, "UserButtonAlignment"), alignment);
    ini.writeInteger(section, panelKey(index, "UserButtonFontColor"), colorToBgr(fontColor));
    ini.writeInteger(section, panelKey(index, "UserButtonFontSize"), font.pointSize());
    ini.writeString(section, panelKey(index, "UserButtonFontName"), font.family().toStdString());
    ini.writeString(section, panelKey(index, "UserButtonMacroUid"), macroUid.toStdString());
    ini.writeBool(section, panelKey(index, "UserButtonFontBold"), font.weight() > 57);
    ini.writeBool(section, panelKey(index, "UserButtonFontItalic"), font.style() != QFont::StyleNormal);
    ini.writeBool(section, panelKey(index, "UserButtonFontUnderline"), font.underline());
    ini.writeBool(section, panelKey(index, "UserButtonFontStrikeOut"), font.strikeOut());
}

void TfoViewerPanelButton::assignFrom(const TfoViewerPanel& other)
{
    TfoViewerPanel::assignFrom(other);
    const auto* button = qobject_cast<const TfoViewerPanelButton*>(&other);
    if (!button) {
        return;
    }
    setCaption(button->caption);
    setSubCaption(button->subCaption);
    applyStyle();
    setAlignment(button->alignment);
    setButtonType(button->buttonType);
    setButtonFont(button->font);
    setFontColor(button->fontColor);
}

QWidget* TfoViewerPanelButton::visibleChild() const
{
    switch (buttonType) {
    case 0:
        return buttonUi->laLabel;
    case 1:
        return buttonUi->pbPushButton;
    case 2:
        return buttonUi->laScaledLabel;
    default:
        return nullptr;
    }
}

void TfoViewerPanelButton::childMouseDown(Qt::MouseButton button, int x, int y)
{
    vms_common::logger::guardedCall("TfoViewerPanelButton::mouseDown", [&] {
        wasSelected = selected;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), button, Qt::NoButton, Qt::NoModifier);
        TfoViewerPanel::mousePressEvent(&press);
        if (QWidget* child = visibleChild()) {
            child->grabMouse();
        }
    });
}

void TfoViewerPanelButton::childMouseMove(Qt::MouseButton button, int x, int y)
{
    childMouseMove(button, Qt::NoButton, x, y);
}

void TfoViewerPanelButton::childMouseMove(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y)
{
    vms_common::logger::guardedCall("TfoViewerPanelButton::mouseMove", [&] {
        dragged = true;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), button, buttons, Qt::NoModifier);
        TfoViewerPanel::mouseMoveEvent(&move);
    });
}

void TfoViewerPanelButton::childMouseUp(Qt::MouseButton button, int x, int y)
{
    vms_common::logger::guardedCall("TfoViewerPanelButton::mouseUp", [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), button, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    });
}

void TfoViewerPanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseReleaseEvent(event);
    if (QWidget* child = visibleChild()) {
        child->releaseMouse();
    }
}

void TfoViewerPanelButton::clickedChild()
{
    if (pressed) {
        return;
    }
    vms_common::logger::guardedCall("TfoViewerPanelButton::clicked", [&] {
        if (editMode) {
            if (!dragged && wasSelected && chooseMacro) {
                macroUid = chooseMacro(name, macroUid);
                if (onSettingsChanged) {
                    onSettingsChanged(this);
                }
            }
        } else if (runMacro) {
            runMacro(name);
        }
    });
    dragged = false;
}

void TfoViewerPanelButton::on_pbPushButton_clicked()
{
    clickedChild();
}

void TfoViewerPanelButton::on_laLabel_clicked()
{
    clickedChild();
}

void TfoViewerPanelButton::on_laScaledLabel_clicked()
{
    clickedChild();
}

void TfoViewerPanelButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
        return;
    }
    // Font, style and enabled changes still need QWidget's repaint and geometry handling.
    TfoViewerPanel::changeEvent(event);
}
