#include "client/viewer/editor/multi_layouts_dialog.h"

#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"

#include "ui_multi_layouts_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QStringList>
#include <QTableWidgetItem>

namespace {

QString multiLayoutsText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string multiLayoutsUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

TfoEditMultiLayoutsDlg::TfoEditMultiLayoutsDlg(QWidget* parent)
    : QCustomDialog(parent), ui_(std::make_unique<Ui_foEditMultiLayoutsDlg>())
{
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoEditMultiLayoutsDlg::~TfoEditMultiLayoutsDlg() = default;

void TfoEditMultiLayoutsDlg::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    updateButtons();
    for (const char* name : {"Database", "Vexor Match", "Vexor Search", "Edge Request", "Edge Recordings"}) {
        fixedLayoutNames.add(name);
    }
}

void TfoEditMultiLayoutsDlg::update(const GenericModel* model)
{
    if (held_.hold(model)) {
        return;
    }
    notifyChanges = false;
    if (const auto* layouts = dynamic_cast<const LayoutModel*>(model)) {
        layoutNames.lines.clear();
        for (const LayoutInfo& layout : layouts->layouts) {
            layoutNames.add(layout.name);
        }
    } else if (const auto* constMultiLayouts = dynamic_cast<const MultiLayoutModel*>(model)) {
        // The model's lookups are not const; the dialog only reads it.
        auto& multiLayouts = const_cast<MultiLayoutModel&>(*constMultiLayouts);
        ui_->lwMultiLayouts->clear();
        for (const MultiLayout& multiLayout : multiLayouts.multiLayouts) {
            ui_->lwMultiLayouts->addItem(multiLayoutsText(multiLayout.name));
        }
        const int selected = multiLayouts.selectedIndex;
        if (selected >= 0 && selected < ui_->lwMultiLayouts->count()) {
            ui_->lwMultiLayouts->setCurrentRow(selected);
            ui_->lwMultiLayouts->item(selected)->setSelected(true);
        }
        ui_->twLayout->clearContents();
        ui_->twLayout->setRowCount(0);
        if (const MultiLayout* shown = multiLayouts.getSelectedMultiLayout()) {
            usedLayoutNames.lines.clear();
            for (const LayoutInfo& view : shown->views) {
                usedLayoutNames.add(view.name);
            }
            for (const LayoutInfo& view : shown->views) {
                addMonitorRow(view);
            }
        }
        updateButtons();
    }
    notifyChanges = true;
}

void TfoEditMultiLayoutsDlg::addMonitorRow(const LayoutInfo& monitor)
{
    auto* item = new QTableWidgetItem(0);
    auto* combo = new QComboBox;
    QStringList entries;
    entries.append(QString());
    for (const kova::StringList* names : {&fixedLayoutNames, &layoutNames}) {
        for (const std::string& name : names->lines) {
            // A layout another monitor of this multi-layout shows is not offered again; the row's own is.
            if (usedLayoutNames.indexOf(name) >= 0 && name != monitor.name) {
                continue;
            }
            entries.append(multiLayoutsText(name));
        }
    }
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    for (int entry = 0; entry < combo->count(); ++entry) {
        if (multiLayoutsUtf8(combo->itemText(entry)) == monitor.name) {
            combo->setCurrentIndex(entry);
        }
    }
    const int row = ui_->twLayout->rowCount();
    ui_->twLayout->insertRow(row);
    item->setIcon(QIcon(":/images/monitor.png"));
    item->setText(QString::number(row + 1));
    ui_->twLayout->setItem(row, 0, item);
    ui_->twLayout->setCellWidget(row, 1, combo);
    // After the current entry is set, so building the row reports no choice.
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, row] { comboboxChanged(row); });
}

void TfoEditMultiLayoutsDlg::updateButtons()
{
    const int lists = ui_->lwMultiLayouts->count();
    const int rows = ui_->twLayout->rowCount();
    ui_->btDeleteMultiLayout->setEnabled(lists > 0);
    ui_->btEditMultiLayout->setEnabled(lists > 0);
    ui_->btDeleteView->setEnabled(lists > 0 && rows > 1);
    ui_->btAddView->setEnabled(lists > 0 && rows < kMaxMonitors);
}

bool TfoEditMultiLayoutsDlg::execute()
{
    return modal_dialogs::runModal(*this) == 1;
}

int TfoEditMultiLayoutsDlg::currentMultiLayoutRow()
{
    held_.release();
    return ui_->lwMultiLayouts->currentRow();
}

int TfoEditMultiLayoutsDlg::currentMonitorRow()
{
    held_.release();
    return ui_->twLayout->currentRow();
}

void TfoEditMultiLayoutsDlg::comboboxChanged(int row)
{
    ui_->twLayout->selectRow(row);
    if (ui_->twLayout->currentRow() != row) {
        // The table selects nothing; the row still becomes current.
        ui_->twLayout->setCurrentCell(row, 1, QItemSelectionModel::NoUpdate);
    }
    auto* combo = qobject_cast<QComboBox*>(ui_->twLayout->cellWidget(row, 1));
    if (combo == nullptr) {
        return;
    }
    const std::string name = multiLayoutsUtf8(combo->currentText());
    if (onLayoutChosen && notifyChanges) {
        onLayoutChosen(name);
    }
}

void TfoEditMultiLayoutsDlg::on_btAddMultiLayout_clicked()
{
    if (onAddMultiLayout) {
        onAddMultiLayout();
    }
}

void TfoEditMultiLayoutsDlg::on_btDeleteMultiLayout_clicked()
{
    if (onDeleteMultiLayout) {
        onDeleteMultiLayout();
    }
}

void TfoEditMultiLayoutsDlg::on_btEditMultiLayout_clicked()
{
    if (onEditMultiLayout) {
        onEditMultiLayout();
    }
}

void TfoEditMultiLayoutsDlg::on_lwMultiLayouts_itemDoubleClicked()
{
    if (onEditMultiLayout) {
        onEditMultiLayout();
    }
}

void TfoEditMultiLayoutsDlg::on_lwMultiLayouts_itemClicked()
{
    if (onMultiLayoutClicked) {
        onMultiLayoutClicked();
    }
}

void TfoEditMultiLayoutsDlg::on_btAddView_clicked()
{
    if (ui_->twLayout->rowCount() < kMaxMonitors && onAddMonitor) {
        onAddMonitor();
    }
}

void TfoEditMultiLayoutsDlg::on_btDeleteView_clicked()
{
    if (onRemoveMonitor) {
        onRemoveMonitor();
    }
}

void TfoEditMultiLayoutsDlg::on_btClose_clicked()
{
    done(1);
}

void TfoEditMultiLayoutsDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
