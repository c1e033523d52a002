// The player mode's strip in the primary monitor bar: the playback folder (the exported recording store
// the player reads) with a button that chooses it in the folder dialog. A chosen folder whose own name
// does not contain "Export_" is shown in red; typing never changes the colour. Every choice and every
// keystroke tells the owner through onPlaybackLocationChanged, which reads the text with playbackLocation.
//
// UI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;

class Ui_PlayerBarView {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* laPlaybackLocation = nullptr;
    QLineEdit* lePlaybackLocation = nullptr;
    QPushButton* pbPlaybackLocation = nullptr;
    // Why the folder was not opened (red); empty while there is nothing to say.
    QLabel* laExportStatus = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class PlayerBarView : public QWidget {
    Q_OBJECT

public:
    explicit PlayerBarView(QWidget* parent = nullptr);
    ~PlayerBarView() override;

    void setPlaybackLocation(const QString& location);
    QString playbackLocation() const;
    // The line beside the folder that says why it was not opened; empty hides it.
    void setStatusText(const QString& text);
    QString statusText() const;

    Ui_PlayerBarView* form() const { return ui.get(); }

    std::function<void()> onPlaybackLocationChanged;
    // Asks for a folder (parent, title, start folder); an empty answer means cancelled. The standard folder
    // dialog, directories only, unless replaced.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;

private slots:
    void on_pbPlaybackLocation_clicked();
    void on_lePlaybackLocation_textEdited(const QString& text);

private:
    void notifyOwner();

    std::unique_ptr<Ui_PlayerBarView> ui;
};
