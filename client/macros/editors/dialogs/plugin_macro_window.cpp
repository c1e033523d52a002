/*
 * Turns one entry of a plug-in list into a table of editors and reads an editor back as stored
 * text. update() tears the old table down, remembers which list and build it works from, and lets
 * buildRow() make one row per shown setting. fillList() links a list to the controlling list above
 * it; rows are built in order, so a controlling setting has to stand before its dependent. From
 * then on relatedControlChange() refills dependents from the conditions copied into the link, and
 * touches the plug-in list itself only through shownSetting(), which checks that it is still the
 * one the table was built from.
 */
#include "client/macros/editors/dialogs/plugin_macro_window.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/text/text_conversions.h"

#include "ui_plugin_macro_window.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>
#include <string>

namespace {

// The property under which a long-text editor remembers the text its limit mark was last made for.
constexpr const char* kMarkedTextProperty = "markedText";

QString windowText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The first condition with exactly this value wins. The result points into the vector passed in,
// so it is good only while that vector is unchanged; null means no condition names the value, and
// the dependent list then gets no options.
const reflect::ConditionalOption* conditionFor(const std::vector<reflect::ConditionalOption>& conditions,
                                               const std::string& value)
{
    const auto found = std::find_if(conditions.begin(), conditions.end(),
                                    [&value](const reflect::ConditionalOption& c) { return c.value == value; });
    return found == conditions.end() ? nullptr : &*found;
}

// Appends without clearing. The description is what the operator sees; the value goes into the
// item data, which is what pluginEditorText() and the findData() in fillList() work with. The
// first item added to an empty combo box becomes current and raises currentIndexChanged.
void addOptions(QComboBox* combo, const std::vector<reflect::PluginSettingOption>& options)
{
    for (const reflect::PluginSettingOption& option : options) {
        combo->addItem(windowText(option.description), windowText(option.value));
    }
}

}  // namespace

std::string pluginEditorText(const QWidget* editor)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(editor)) {
        // The item data, not the visible text: the entry "Any" reads as "*". A list with no
        // current item has no data and reads as an empty text.
        return combo->currentData(Qt::UserRole).toString().toStdString();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) {
        return line->text().toStdString();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(editor)) {
        return box->isChecked() ? "1" : "0";
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(editor)) {
        // The reverse of the replacement in buildRow(): two lines "a" and "b" are stored as the
        // four characters a\nb.
        return kova::stringReplace(edit->toPlainText().toStdString(), "\n", "\\n", true);
    }
    // A null editor ends here too, since each cast of null gives null; that is the case for a row
    // whose type has no editor.
    return std::string();
}

// The returned pointer leads into the plug-in list itself, so it must not be kept across a rebuild
// of that list.
std::vector<reflect::PluginSetting>* pluginEntrySettings(ryx::mvc::Model<PluginInfo>& plugins, int pluginIndex,
                                                         int entryIndex)
{
    // The sign is tested before the cast, because -1 as size_t would be a huge number. With two
    // plug-ins, index 1 passes and index 2 gives null.
    if (pluginIndex < 0 || static_cast<size_t>(pluginIndex) >= plugins.items.size()) {
        return nullptr;
    }
    auto& entries = plugins.items[static_cast<size_t>(pluginIndex)].settings.items;
    if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= entries.size()) {
        return nullptr;
    }
    auto& groups = entries[static_cast<size_t>(entryIndex)].groups;
    if (groups.empty() || groups.front().subgroups.empty()) {
        return nullptr;
    }
    return &groups.front().subgroups.front().settings;
}

// Walks every group and subgroup, not just the first subgroup the window shows, so password values
// the table never displayed are emptied as well.
void wipePluginPasswords(ryx::mvc::Model<PluginInfo>& plugins)
{
    for (PluginInfo& plugin : plugins.items) {
        for (reflect::PluginSettings& entry : plugin.settings.items) {
            for (reflect::PluginSettingsGroup& group : entry.groups) {
                for (reflect::PluginSettingsSubgroup& subgroup : group.subgroups) {
                    for (reflect::PluginSetting& setting : subgroup.settings) {
                        if (setting.type == "password") {
                            // clear() alone only sets the length to zero and may leave the
                            // characters in the string's buffer. "abc" becomes "000" first and is
                            // then emptied.
                            std::fill(setting.value.begin(), setting.value.end(), '0');
                            setting.value.clear();
                        }
                    }
                }
            }
        }
    }
}

TfoPluginMacroWindow::TfoPluginMacroWindow(QWidget* parent)
    : QDialog(parent), form(std::make_unique<Ui_foPluginMacroWindow>())
{
    form->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form->laTitleBar, this);
}

// The wipe has to run in the destructor's body: the table and its editors are still alive here and
// are destroyed only after it.
TfoPluginMacroWindow::~TfoPluginMacroWindow()
{
    wipePasswords();
}

QTableWidget* TfoPluginMacroWindow::parametersTable() const
{
    return form->parameters;
}

bool TfoPluginMacroWindow::execAccepted()
{
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

// A password stays in the editor's own text buffer after the window closed; it is overwritten before the
// editor goes.
void TfoPluginMacroWindow::wipePasswords()
{
    QTableWidget* table = form->parameters;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, 1));
        // The echo mode is the only sign of a password row at this point. An editor switched to a
        // visible mode would be passed over.
        if (edit != nullptr && edit->echoMode() == QLineEdit::Password) {
            edit->setText(QString(edit->text().size(), QChar('0')));
            edit->clear();
        }
    }
}

// Order matters: the wipe reads the editors through the table, so it comes before they are
// deleted. The row count stays as it was; update() sets it afterwards.
void TfoPluginMacroWindow::clearTable()
{
    wipePasswords();
    QTableWidget* table = form->parameters;
    if (QWidget* viewport =
            table->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"), Qt::FindDirectChildrenOnly)) {
        // Children come after their parents in the list: deleting from the end never deletes twice.
        const QList<QWidget*> widgets = viewport->findChildren<QWidget*>();
        // The editors are deleted at once, which also ends their signal connections to this
        // window, so no old list can call relatedControlChange() after the rebuild.
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
            delete *it;
        }
    }
    table->clearContents();
    // The links hold plain pointers to the combo boxes just deleted and must go with them.
    relatedControls.clear();
    // With no list recorded, shownSetting() answers null until the next rebuild.
    builtFrom = nullptr;
    builtBuild = 0;
}

void TfoPluginMacroWindow::update(const GenericModel* model)
{
    // Cleared before the model is looked at, so a model of another type or a bad index leaves an
    // empty table and not the rows of the previous entry.
    clearTable();
    QTableWidget* table = form->parameters;
    // The window is a view of its owner's list, which it marks (positions, emptied options): the list
    // arrives as the notifying model.
    auto* plugins = dynamic_cast<ryx::mvc::Model<PluginInfo>*>(const_cast<GenericModel*>(model));
    // The tests build on each other from left to right: the list before its size, the plug-in
    // index before the settings of that plug-in. An index of -1, the default, ends at the empty
    // table.
    const bool valid = plugins != nullptr && pluginIndex >= 0 &&
                       static_cast<size_t>(pluginIndex) < plugins->items.size() && settingsIndex >= 0 &&
                       static_cast<size_t>(settingsIndex) < plugins->items[pluginIndex].settings.items.size();
    reflect::PluginSettings* entry = valid ? &plugins->items[pluginIndex].settings.items[settingsIndex] : nullptr;
    if (entry == nullptr || entry->groups.empty() || entry->groups.front().subgroups.empty()) {
        table->setRowCount(0);
        return;
    }
    builtFrom = plugins;
    // Only a PluginInfoList carries a build number. For any other model of plug-ins builtBuild
    // stays 0 and shownSetting() compares no build.
    if (const auto* list = dynamic_cast<const PluginInfoList*>(plugins)) {
        builtBuild = list->build;
    }
    std::vector<reflect::PluginSetting>& settings = entry->groups.front().subgroups.front().settings;
    const auto shown = std::count_if(settings.begin(), settings.end(),
                                     [](const reflect::PluginSetting& setting) { return setting.show; });
    // The rows must exist before buildRow() fills them, since a table widget ignores items and
    // cell widgets for rows it does not have.
    table->setRowCount(static_cast<int>(shown));
    int row = 0;
    for (size_t position = 0; position < settings.size(); ++position) {
        reflect::PluginSetting& setting = settings[position];
        // Set before hidden settings are skipped, so it counts all settings and not rows: with A
        // shown, B hidden and C shown, C has position 2 but sits in row 1.
        setting.id = std::to_string(position);
        if (!setting.show) {
            continue;
        }
        // The hidden flag belongs to the row and outlives a rebuild. It is reset before
        // buildRow(), because fillList() may hide the row again.
        table->setRowHidden(row, false);
        buildRow(row, setting, position);
        ++row;
    }
}

void TfoPluginMacroWindow::buildRow(int row, reflect::PluginSetting& setting, size_t position)
{
    QTableWidget* table = form->parameters;
    table->setItem(row, 0, new QTableWidgetItem(windowText(setting.title.empty() ? setting.name : setting.title)));
    table->setRowHeight(row, 30);

    QWidget* editor = nullptr;
    QTextEdit* longText = nullptr;
    // Options outrank the type word: a "string" setting that has options gets a list. A dependent
    // list without options of its own is recognised by the type "list" alone.
    if (setting.type == "list" || !setting.optionlist.empty()) {
        editor = fillList(row, setting, position);
    } else if (setting.type == "string" || setting.type == "integer" || setting.type == "password") {
        auto* edit = new QLineEdit();
        if (setting.type == "password") {
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->setText(windowText(setting.value));
        editor = edit;
    } else if (setting.type == "boolean") {
        auto* box = new QCheckBox();
        // Any number other than 0 checks the box, but pluginEditorText() gives back just "1" or
        // "0", so a stored 5 returns as 1.
        box->setChecked(kova::strToIntDef(setting.value, 0) != 0);
        editor = box;
    } else if (setting.type == "longstring") {
        longText = new QTextEdit();
        longText->setText(windowText(kova::stringReplace(setting.value, "\\n", "\n", true)));
        table->setRowHeight(row, 90);
        editor = longText;
    }
    // An unknown type keeps its label and has no widget in column 1.
    if (editor == nullptr) {
        return;
    }
    // More than a label: fillList() finds a controlling list by this name, so it has to be the
    // setting's name unchanged.
    editor->setObjectName(windowText(setting.name));
    editor->setProperty("id", setting.id_);
    editor->setToolTip(windowText(setting.help));
    table->setCellWidget(row, 1, editor);
    // A maximum below 1 means no limit. The first marking is done before the connection is made,
    // so the format changes it causes do not come back through the slot.
    if (longText != nullptr && setting.max >= 1) {
        const int limit = setting.max;
        markOverLimit(longText, limit, true);
        // The editor is also the context object of the connection, so the lambda and its pointer
        // go when the editor is deleted.
        connect(
            longText, &QTextEdit::textChanged, longText, [longText, limit] { markOverLimit(longText, limit, false); },
            Qt::DirectConnection);
    }
}

QComboBox* TfoPluginMacroWindow::fillList(int row, const reflect::PluginSetting& setting, size_t position)
{
    auto* combo = new QComboBox();
    addOptions(combo, setting.optionlist);
    const reflect::RelatedSetting& related = setting.relatedsetting;
    if (!related.name.empty() || !related.conditions.empty()) {
        // A setting that names a relation offers the options of the matching condition, not its
        // own list.
        combo->clear();
        QTableWidget* table = form->parameters;
        QComboBox* control = nullptr;
        // Rows below this one have no editor yet, so only lists built earlier can be found. If the
        // controlling setting is hidden or comes later, no link is made and the list holds at most
        // "Any".
        for (int candidate = 0; candidate < table->rowCount() && control == nullptr; ++candidate) {
            auto* list = qobject_cast<QComboBox*>(table->cellWidget(candidate, 1));
            if (list != nullptr && list->objectName().toStdString() == related.name) {
                control = list;
            }
        }
        if (control != nullptr) {
            relatedControls.push_back({control, combo, row, position, setting.wildcard, related.conditions});
            // Two lists may depend on the same control. Without the unique connection the slot
            // would run twice per change, and each run already refills every dependent of the
            // sender.
            connect(control, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &TfoPluginMacroWindow::relatedControlChange, Qt::UniqueConnection);
            const std::string chosen = control->currentData(Qt::UserRole).toString().toStdString();
            if (const reflect::ConditionalOption* condition = conditionFor(related.conditions, chosen)) {
                addOptions(combo, condition->optionlist);
            }
            // Decided before "Any" is inserted: a wildcard list with no real options is hidden,
            // although it then still gets its "Any" entry.
            form->parameters->setRowHidden(row, combo->count() == 0);
        }
        if (setting.wildcard) {
            combo->insertItem(0, tr("Any"), QStringLiteral("*"));
        }
    }
    if (setting.value.empty()) {
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    } else {
        // A stored value that is not among the entries gives index -1: nothing is selected, and
        // the editor reads as an empty text instead of silently taking the first option.
        combo->setCurrentIndex(
            combo->findData(windowText(setting.value), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    return combo;
}

// Repeats the checks of update() because the list may have changed since. It uses the window's
// current indexes, so whoever changes them has to notify the views before the operator goes on, or
// a link would reach into another entry.
reflect::PluginSetting* TfoPluginMacroWindow::shownSetting(size_t position) const
{
    if (builtFrom == nullptr || pluginIndex < 0 || static_cast<size_t>(pluginIndex) >= builtFrom->items.size()) {
        return nullptr;
    }
    // The same list object with a new build number has new contents, and a position from the old
    // build may name a different setting.
    if (const auto* list = dynamic_cast<const PluginInfoList*>(builtFrom);
        list != nullptr && list->build != builtBuild) {
        return nullptr;
    }
    auto& entries = builtFrom->items[pluginIndex].settings.items;
    if (settingsIndex < 0 || static_cast<size_t>(settingsIndex) >= entries.size()) {
        return nullptr;
    }
    auto& groups = entries[settingsIndex].groups;
    if (groups.empty() || groups.front().subgroups.empty()) {
        return nullptr;
    }
    auto& settings = groups.front().subgroups.front().settings;
    return position < settings.size() ? &settings[position] : nullptr;
}

void TfoPluginMacroWindow::relatedControlChange(int /*index*/)
{
    // sender() is set only while a signal is being delivered; a direct call of this slot does
    // nothing.
    auto* control = qobject_cast<QComboBox*>(sender());
    if (control == nullptr) {
        return;
    }
    // A refill below may change further lists in turn; the list of links itself does not change meanwhile.
    for (size_t i = 0; i < relatedControls.size(); ++i) {
        const RelatedControl& link = relatedControls[i];
        if (link.control != control) {
            continue;
        }
        // Clearing and refilling raise currentIndexChanged of the dependent. If that list controls
        // another, this slot runs again inside the loop, so a chain is carried through to its end.
        link.dependent->clear();
        // Null after the list was rebuilt. The combo box is still refilled, because the link has
        // its own copy of the conditions.
        if (reflect::PluginSetting* setting = shownSetting(link.settingPosition)) {
            setting->optionlist.clear();
        }
        const std::string chosen = control->currentData(Qt::UserRole).toString().toStdString();
        if (const reflect::ConditionalOption* condition = conditionFor(link.conditions, chosen)) {
            addOptions(link.dependent, condition->optionlist);
        }
        // As in fillList(), the row is judged by its real options, before "Any" is added.
        form->parameters->setRowHidden(link.row, link.dependent->count() == 0);
        if (link.wildcard) {
            link.dependent->insertItem(0, tr("Any"), QStringLiteral("*"));
        }
    }
}

void TfoPluginMacroWindow::markOverLimit(QTextEdit* edit, int limit, bool forced)
{
    if (edit == nullptr || limit < 1) {
        return;
    }
    const QString text = edit->toPlainText();
    const QVariant last = edit->property(kMarkedTextProperty);
    // The format changes below raise textChanged again; an unchanged text ends that round here.
    if (!forced && last.isValid() && last.toString() == text) {
        return;
    }
    // Has to be stored before any format is changed: the changes raise textChanged synchronously,
    // and the nested call stops only because it finds this text already noted.
    edit->setProperty(kMarkedTextProperty, text);
    const int cursorPosition = edit->textCursor().position();

    QTextCursor range(edit->document());
    range.setPosition(0);
    range.setPosition(std::min(limit, static_cast<int>(text.size())), QTextCursor::KeepAnchor);
    // Takes back the red of characters that have moved inside the limit since the last run. For a
    // text of 4 with limit 10 the range is 0 to 4.
    range.setCharFormat(QTextCharFormat());
    if (text.size() > limit) {
        QTextCharFormat over;
        over.setBackground(QColor(255, 0, 0));
        // Setting the position without KeepAnchor drops the first range, so the new one starts at
        // the limit. With limit 10 and 12 characters, those at positions 10 and 11 turn red.
        range.setPosition(limit);
        range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        range.setCharFormat(over);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::min(cursorPosition, static_cast<int>(text.size())));
        edit->setTextCursor(cursor);
    }
}

void TfoPluginMacroWindow::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        // Reaches only the texts of the form. Labels and "Any" entries were made during the
        // rebuild and stay as they are until the next one.
        form->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}

// Connected by its name when the form is set up, like the Cancel slot; renaming the slot or the
// button breaks the link without a compile error. The result given to done() is what
// execAccepted() compares.
void TfoPluginMacroWindow::on_btSave_clicked()
{
    done(QDialog::Accepted);
}

void TfoPluginMacroWindow::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}
