// A setup field that refuses input it cannot keep, with the reason in words under it, and the group of a
// page's fields whose first refusal keeps the page's Save grey with that reason.
//
//   FieldCheckGroup checks;
//   checks.add(form->edPOSPort, fieldPortRule(tr("Port")));        // the reason label goes under the field
//   checks.add(form->edPOSHost, fieldHostRule(tr("Host"), true));
//   checks.onReasonChanged = [&](const QString& reason) { bar.setRefusal(reason); };
//   ...
//   if (checks.accepts()) { model.posPort = port(); }             // a refused text never reaches the model
//
// A check runs on every change of the field's text, typed or set by the program, so a page that loads its
// values clears the refusals of the values it replaced. A text the program set shows its reason too, but
// only what the operator typed is refused: a page keeps no one from saving over a value it loaded (or the
// empty fields of a page not loaded yet). A check without a rule is the page's own: it shows the reason
// the page decided (showReason) until the page decides again, and that reason is refused. UI thread only. A check is a child of its field and
// goes with it; the group only looks at its checks.
#pragma once

#include "client/widgets/fields/field_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QEvent;
class QLabel;
class QLineEdit;
class QWidget;

// A reason label under a widget that is no line edit (a choice without a text of its own), made as a check's
// label is: the widget and the label share a column that takes the widget's place in its layout. Hidden until
// its page gives it a text; a child of the widget's parent.
QLabel* fieldReasonLabelUnder(QWidget* widget);

class FieldCheck : public QObject {
    Q_OBJECT

public:
    // reasonLabel: where the reason is shown (not owned); null: a label made under `under` (the field when
    // null; the combo box of a combo box's line edit), taking its place in its layout together with it (so
    // the row grows while a reason shows). An empty rule: the page's own check (showReason).
    FieldCheck(QLineEdit* field, FieldRule rule, QLabel* reasonLabel = nullptr, QWidget* under = nullptr);
    ~FieldCheck() override;
    FieldCheck(const FieldCheck&) = delete;
    FieldCheck& operator=(const FieldCheck&) = delete;

    // The reason the current text is refused; empty when it is taken (or the rule does not apply).
    const QString& reason() const { return reason_; }
    bool accepts() const { return reason_.isEmpty(); }
    // The reason stands against a text the operator typed (or the page's own check decided it).
    bool refuses() const { return !reason_.isEmpty() && (!rule_ || typed_); }
    // Checks the text again (after what `applies` reads changed); a check without a rule keeps its reason.
    void recheck();
    // The reason the page's own check decided (empty: taken); for a check without a rule.
    void showReason(const QString& reason);
    // The rule applies only while this says so (a field the page hides counts as taken); unset: always.
    void setApplies(std::function<bool()> applies);

    QLineEdit* field() const;
    QLabel* reasonLabel() const;

signals:
    void reasonChanged(const QString& reason);
    // The reason or whether it is refused changed.
    void refusalChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& reason);

    QPointer<QLineEdit> field_;
    QPointer<QLabel> label_;
    // The column of the field (or the widget it stands in) and a label made under it; null with a label of
    // the form's own.
    QPointer<QWidget> column_;
    // What the column holds above the label: the field, or the widget it stands in.
    QPointer<QWidget> under_;
    FieldRule rule_;
    std::function<bool()> applies_;
    QString reason_;
    // The text shown was typed by the operator (not set by the program since).
    bool typed_ = false;
    // A typed change whose textChanged is still to come.
    bool typing_ = false;
};

class FieldCheckGroup : public QObject {
    Q_OBJECT

public:
    explicit FieldCheckGroup(QObject* parent = nullptr);
    ~FieldCheckGroup() override;

    // A check of the field, kept in the group in the order added; owned by the field.
    FieldCheck* add(QLineEdit* field, FieldRule rule, QLabel* reasonLabel = nullptr, QWidget* under = nullptr);
    // The first refusing check's reason (refuses()); empty when no field refuses what was typed.
    QString reason() const;
    bool accepts() const { return reason().isEmpty(); }
    void recheckAll();
    // The check of that field; null when the group has none.
    FieldCheck* checkOf(const QLineEdit* field) const;

    // Told whenever the group's reason changes, with the new one (empty: no field refuses).
    std::function<void(const QString& reason)> onReasonChanged;

private:
    void checkChanged();

    std::vector<QPointer<FieldCheck>> checks_;
    QString reported_;
};
