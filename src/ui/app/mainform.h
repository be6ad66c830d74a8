// SPDX-License-Identifier: MIT

#pragma once

#include "ui/app/environment.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QPushButton;

namespace ambrel {

class DriveListBox;
class FolderIconSearch;
class FileListBox;
class FolderListBox;
class Label;
class LineControl;
class PictureBox;
class TimerControl;

// The main window: owns every control of the layout and the filter state, and one handler
// per event it answers. Handlers stay a few lines each; the logic they call lives in the
// browse and playback layers.
class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainForm(Environment env, QWidget* parent = nullptr);
    ~MainForm() override;

    // Shows the window as the program opens it: maximised over its stored place, with the
    // focus on the drive list.
    void showAtStart();

    // The restored window's client area, below the menu bar, in screen coordinates.
    static QRect restoredClientArea();

    // Controls, by the names the handlers know them by.
    DriveListBox* Drive1 = nullptr;
    FolderListBox* Dir1 = nullptr;
    FileListBox* File1 = nullptr;
    Label* Label1 = nullptr;
    PictureBox* Picture1 = nullptr;
    PictureBox* Picture2 = nullptr;
    Label* MrLabel = nullptr;
    Label* Label2 = nullptr;
    Label* Label3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    PictureBox* Picture3 = nullptr;
    Label* Label4 = nullptr;
    LineControl* Line1 = nullptr;
    LineControl* Line2 = nullptr;
    LineControl* Line3 = nullptr;
    TimerControl* Timer1 = nullptr;

    QMenu* menuFile = nullptr;
    QAction* menuExit = nullptr;
    QMenu* menuOptions = nullptr;
    QAction* menuFilter = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* menuGenHelp = nullptr;
    QAction* MrDash2 = nullptr;
    QAction* menuAbout = nullptr;

    // 1: all files shown, the next toggle narrows to WAV files; 0: WAV files only.
    qint16 filterFlag = 0;

private:
    void buildControls(FolderIconSearch& folderIcons);
    void buildMenus();
    void setLabelByRule();
    void playSelected();

    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void folderOpenFailed(const QByteArray& folder, const QString& reason);
    // A failure the window reports in a box, unless the user has closed the window meanwhile.
    void tellFailure(const QString& text);
    // The file list cannot list its folder, at a folder change or a filter toggle.
    void filesNotListed(const QString& reason);
    void File1_Click();
    void File1_DblClick();
    void Command1_Click();
    void Command2_Click();
    void menuFilter_Click();
    void toggleFilter();
    void Timer1_Timer();
    void menuExit_Click();
    void menuGenHelp_Click();
    void menuAbout_Click();

    Environment m_env;
};

} // namespace ambrel
