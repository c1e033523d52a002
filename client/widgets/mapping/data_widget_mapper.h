// A widget mapper that writes every operator change of a mapped widget to the model at once, widget by
// widget, instead of waiting for a submit, and that can clear all mapped widgets. Detail views map their
// editors with it:
//
//   mapper->setModel(model);
//   mapper->addMapping(ui->name, model->columnOf("Name"));
//   mapper->setCurrentIndex(row);
//
// Only operator actions commit (an edit, an activation, a slider release, click or key release, a pick in a
// master view), so the mapper's own filling of the widgets from the model writes nothing back. The model
// index of a widget is (current index, the widget's section) with no parent. UI thread only.
#pragma once

#include <QDataWidgetMapper>
#include <QSet>

class DataWidgetMapper : public QDataWidgetMapper {
    Q_OBJECT

public:
    explicit DataWidgetMapper(QObject* parent = nullptr);

    // Connects the widget's operator signals, records the section, then maps as the base class does.
    void addMapping(QWidget* widget, int section);
    void addMapping(QWidget* widget, int section, const QByteArray& propertyName);
    // Forgets the widget's section and unmaps it; its connections stay, and then find no valid index.
    void removeMapping(QWidget* widget);
    // Clears the widget of every recorded section, with the mapper's signals blocked; writes nothing.
    void clearWidgets();
    // Empties a label or line edit, unchecks a check box, greys a colour button, puts a slider to 0 and
    // leaves a combo box without a current item; any other widget, or null, is left alone.
    void clearWidget(QWidget* widget);

public slots:
    // Commits the sending widget.
    void commit();
    // Commits the sending line edit, keeping its cursor where it was.
    void commitLineEdit();
    // Moves the sending slider to the value rounded to the nearest integer (halves away from zero) and
    // commits it.
    void setClickedValue(double value);

private:
    void connectWidget(QWidget* widget);
    void commitWidget(QWidget* widget);

    QSet<int> mappedSections_;
};
