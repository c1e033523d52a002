// A titled time of day (see titled_line_edit.h for the family). The form exchanges the time either as it is
// shown (utc) or as a UTC time shown in local time (local); the conversion uses today's offset between
// local time and UTC.
#pragma once

#include <QTime>
#include <QWidget>

namespace Ui {
class TimeEdit;
}

class QTimeEdit;

class TimeEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QTime utc READ utc WRITE setUtc)
    Q_PROPERTY(QTime local READ local WRITE setLocal)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
    Q_PROPERTY(bool required READ isRequired WRITE setRequired)

public:
    explicit TimeEdit(QWidget* parent = nullptr);
    ~TimeEdit() override;

    // "Invalid input".
    virtual QString invalidText() const;

    // Nothing for the remembered time or acceptable input, else invalidText.
    QString errorText() const;
    bool isValid() const;
    // Remembers 00:00:00.000 and clears the input silently.
    void clear();
    QTimeEdit* input() const;
    void focusInput();

    // The input's time as shown.
    QTime utc() const;
    // Clears, remembers the time and shows it silently.
    void setUtc(const QTime& time);
    // The input's time taken as local time, in UTC.
    QTime local() const;
    // Clears, remembers the UTC time in local time and shows it silently.
    void setLocal(const QTime& time);
    QString title() const;
    void setTitle(const QString& title);
    QString displayFormat() const;
    void setDisplayFormat(const QString& format);
    // Only shows the mark "*"; the checks do not use it.
    bool isRequired() const { return required_; }
    void setRequired(bool required);

signals:
    void timeChanged(bool valid);
    void editingFinished(bool valid);

private slots:
    void on_input_timeChanged(const QTime& time);
    void on_input_editingFinished();

private:
    Ui::TimeEdit* ui_;  // Owned; the widgets are children of the field.
    QTime rememberedTime_;
    bool required_ = false;
};
