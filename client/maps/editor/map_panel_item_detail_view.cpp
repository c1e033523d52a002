/*
 * Edits the map item current in the editor, showing only the frames that suit its "SubType". Most
 * members are tied to widgets by the mapper, while font and polygon macro go through button slots
 * that write the record directly. The font dialog doubles as the holder of the current font:
 * selecting a text item loads it, and the sample label takes its style from it. The dialog and the
 * macro callback may be unset, in which case their steps are skipped.
 */
#include "client/maps/editor/map_panel_item_detail_view.h"

#include "client/maps/editor/location_device_list_view.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/views/generic/client_combobox_view.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger_exception.h"
#include "ui_map_panel_item_detail_view.h"

#include <QLayout>
#include <QLayoutItem>
#include <QSignalBlocker>

namespace {

// "FontColor" as stored: "ff8000" as the writer puts it, or "#BBBBBB" as the layouts text's default.
QColor itemDetailFontColor(const QString& text)
{
    // The digits are passed on without a leading "#": "#BBBBBB" becomes "BBBBBB", and "ff8000"
    // goes through unchanged.
    const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    return colorFromHexString(digits.toStdString());
}

}  // namespace

MapPanelItemDetailView::MapPanelItemDetailView(QWidget* parent)
    : ClientDetailView(parent), ui(std::make_unique<Ui_MapPanelItemDetailView>())
{
    ui->setupUi(this);
}

MapPanelItemDetailView::~MapPanelItemDetailView() = default;

QFrame* MapPanelItemDetailView::targetListFrame() const
{
    return ui->frTargetList;
}

void MapPanelItemDetailView::init()
{
    if (fontDialog != nullptr) {
        fontDialog->setFramelessWindow();
        fontDialog->setStyleOptionsVisible(false);
    }
    fillIconTypes();
}

void MapPanelItemDetailView::fillIconTypes()
{
    // Clearing and refilling moves the combobox's current index; the blocker keeps those passing
    // changes from its listeners until the function returns.
    const QSignalBlocker blocker(ui->cbIconType);
    ui->cbIconType->clear();
    // The label is translated, but the data beside it is the same in every language, so stored
    // icon types do not depend on the language.
    ui->cbIconType->addItem(tr("Camera"), QStringLiteral("camera"));
    ui->cbIconType->addItem(tr("Dome"), QStringLiteral("dome"));
    ui->cbIconType->addItem(tr("IODevice"), QStringLiteral("iodevice"));
    ui->cbIconType->addItem(tr("Intercom"), QStringLiteral("intercom"));
    ui->cbIconType->addItem(tr("Status"), QStringLiteral("status"));
}

void MapPanelItemDetailView::setupMapping()
{
    const auto column = [this](const char* name) { return columnIndex(&proxyModel, std::string(name)); };
    // The target list is put into this frame from outside. It must be the first item in the layout
    // before the mapping is set up, otherwise "TargetUid" is left unmapped.
    QLayout* targets = ui->frTargetList->layout();
    QLayoutItem* first = targets != nullptr ? targets->itemAt(0) : nullptr;
    if (auto* targetList = first != nullptr ? qobject_cast<MapPanelItemTargetList*>(first->widget()) : nullptr) {
        mapper.addMapping(targetList, column("TargetUid"), "currentUid");
    }
    mapper.addMapping(ui->edName, column("Name"));
    mapper.addMapping(ui->edText, column("Text"));
    mapper.addMapping(ui->cbIconType, column("IconType"), "currentData2");
    // Transparency and angle are each mapped twice, once to a slider and once to a widget showing
    // the number.
    mapper.addMapping(ui->hsTransparency, column("Transparency"));
    mapper.addMapping(ui->laTransparencyValue, column("Transparency"), "text");
    mapper.addMapping(ui->hsAngle, column("Angle"));
    mapper.addMapping(ui->edAngle, column("Angle"));
    mapper.addMapping(ui->pbIdleColor, column("IdleColor"), "colorCode");
    mapper.addMapping(ui->pbHighlightColor1, column("Highlight1Color"), "colorCode");
    mapper.addMapping(ui->pbHighlightColor2, column("Highlight2Color"), "colorCode");
    mapper.addMapping(ui->pbHighlightColor3, column("Highlight3Color"), "colorCode");
    mapper.addMapping(ui->pbDisconnectedColor, column("DisconnectColor"), "colorCode");
    if (ClientComboboxView* devices = ui->locationDeviceView->deviceList()) {
        mapper.addMapping(devices, column("DeviceUid"), "currentUid");
    }
}

void MapPanelItemDetailView::currentItemChanged(const QModelIndex& index)
{
    // The subtype decides the frames: 1 shows icon, disconnect colour, device chooser and angle; 2
    // shows angle and target list; 3 shows text, font and polygon; 4 shows text alone. Any other
    // number hides them all.
    const int subType = columnData(index, std::string("SubType")).toInt();
    ui->frText->setVisible(subType == 3 || subType == 4);
    ui->frFont->setVisible(subType == 3);
    ui->frMapIcon->setVisible(subType == 1);
    ui->frDisconnectedColor->setVisible(subType == 1);
    ui->locationDeviceView->setVisible(subType == 1);
    ui->frMapPolygon->setVisible(subType == 3);
    ui->frAngle->setVisible(subType == 1 || subType == 2);
    ui->frTargetList->setVisible(subType == 2);
    // Only subtype 3 has a font to load; for the others the dialog keeps what it held.
    if (subType != 3 || fontDialog == nullptr) {
        return;
    }
    // Loading the dialog now means that it opens on this item's font and that the sample below can
    // be drawn from it.
    fontDialog->setColor(itemDetailFontColor(columnData(index, std::string("FontColor")).toString()));
    QFont font;
    font.setFamily(columnData(index, std::string("Font")).toString());
    font.setPointSize(columnData(index, std::string("FontSize")).toInt());
    fontDialog->setFont(font);
    updateSampleFont();
}

void MapPanelItemDetailView::currentUidChanged(const QString& previous, const QString& current)
{
    // The base class goes first, so that the two extra widgets are cleared after its own handling
    // of the change.
    ClientDetailView::currentUidChanged(previous, current);
    if (currentUid() == QLatin1String("-")) {
        // The mapper clears one widget per member; these two share theirs with the sliders.
        mapper.clearWidget(ui->laTransparencyValue);
        mapper.clearWidget(ui->edAngle);
    }
}

void MapPanelItemDetailView::updateSampleFont()
{
    // The style comes from the dialog, not from the record, so the dialog has to be up to date
    // before this call.
    if (fontDialog != nullptr) {
        ui->laSampleFont->setStyleSheet(fontDialog->fontCss());
    }
}

void MapPanelItemDetailView::on_btFont_clicked()
{
    vms_common::logger::guardedCall("MapPanelItemDetailView::on_btFont_clicked", [this] {
        if (fontDialog == nullptr) {
            return;
        }
        // Font, colour and size are written as three separate members, and only when the dialog is
        // accepted; cancelling leaves the record alone.
        if (fontDialog->execAccepted()) {
            const QFont font = fontDialog->font();
            setCurrentValue("Font", font.family(), false);
            setCurrentValue("FontColor", QString::fromStdString(colorToHexString(fontDialog->color())), false);
            setCurrentValue("FontSize", font.pointSize(), false);
        }
        updateSampleFont();
    });
}

void MapPanelItemDetailView::on_pbPolygonMacro_clicked()
{
    vms_common::logger::guardedCall("MapPanelItemDetailView::on_pbPolygonMacro_clicked", [this] {
        const QString name = currentValue("Name", false).toString();
        const QString macroUid = currentValue("MacroUid", false).toString();
        if (!polygonMacroRequested) {
            return;
        }
        // With panel "Ground" and item "Door" the macro is called "Ground.Door". Passing both
        // texts to one arg call keeps a "%2" inside the panel name from being replaced.
        const std::string macroName = QStringLiteral("%1.%2").arg(panelName, name).toUtf8().toStdString();
        // The callback gets the present macro uid, and whatever it returns is stored in its place.
        setCurrentValue("MacroUid", polygonMacroRequested(macroName, macroUid), false);
    });
}

void MapPanelItemDetailView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The icon labels are added in code, so they are built anew to pick up the new language.
        fillIconTypes();
    }
}
