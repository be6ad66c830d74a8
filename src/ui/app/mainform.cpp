// SPDX-License-Identifier: MIT

#include "ui/app/mainform.h"

#include "core/browse/filtertoggle.h"
#include "core/playback/playpath.h"
#include "core/playback/soundservice.h"
#include "platform/system.h"
#include "ui/info/aboutform.h"
#include "ui/info/helpform.h"
#include "ui/lists/drivelistbox.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/foldericons.h"
#include "ui/lists/folderlistbox.h"
#include "ui/toolkit/commandbutton.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/layout.h"
#include "ui/toolkit/linecontrol.h"
#include "ui/toolkit/menubarkeys.h"
#include "ui/toolkit/messagebox.h"
#include "ui/toolkit/picturebox.h"
#include "ui/toolkit/timercontrol.h"

#include <QFontDatabase>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <future>

namespace ambrel {

namespace {

QFont timesNewRoman(double points)
{
    return layoutFont(QStringLiteral("Times New Roman"), points);
}

// The pictures of the window, decoded off the user-interface thread while it is built, at
// every density their icons hold.
struct StartPictures {
    QList<QImage> bulb;
    QList<QImage> globe;
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

} // namespace

MainForm::MainForm(Environment env, QWidget* parent)
    : QMainWindow(parent)
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ambrel By Tobrin"));
    // Files go out of the window by drag, never in: nothing dropped on it is taken.
    setAcceptDrops(false);
    // Started first, to run while the window is built: the listing of the icon theme's
    // folders, and the work no widget needs at once.
    FolderIconSearch folderIcons(m_env.iconThemeFileSystem);
    // It fills the font database, so it runs on a worker only where the platform allows that.
    const std::launch policy
        = systemFontsLoadOffThread() ? std::launch::async | std::launch::deferred : std::launch::deferred;
    std::future<StartPictures> pictures = std::async(policy, [] {
        // The font database is filled once per run, whoever asks first (fontconfig's set-up
        // and its list of fonts): here, before the first label or list row wants a font.
        QFontDatabase::families();
        return StartPictures { iconPicture(QStringLiteral(":/pictures/lightbulb.ico"), 32),
                               iconPicture(QStringLiteral(":/pictures/globe.ico"), 32) };
    });
    buildControls(folderIcons);
    const StartPictures decoded = pictures.get();
    Picture1->setPicture(decoded.bulb);
    Picture2->setPicture(decoded.bulb);
    Picture3->setPicture(decoded.globe);
    Form_Load();
}

MainForm::~MainForm() = default;

void MainForm::buildControls(FolderIconSearch& folderIcons)
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // What needs no font comes first: until the font database is filled (on the start-up
    // worker), the first control to measure text waits for it.
    buildMenus();
    setWindowIcon(QIcon(QStringLiteral(":/pictures/oscilloscope.ico")));

    // The three lists start from one reading of the volumes and one listing. The folder list
    // settles where the lists start (the start folder, or the nearest folder above it that can
    // be listed); the drive list shows that folder's drive, and the file list shows the folder
    // list's listing, as a folder change does (Dir1_Change).
    std::vector<Volume> volumes = m_env.volumes->volumes();
    Dir1 = new FolderListBox(m_env.fileSystem, m_env.volumes, volumes, m_env.startFolder, &folderIcons, client);
    Dir1->setGeometry(px(120), px(1560), px(4575), px(5430));
    Drive1 = new DriveListBox(m_env.volumes, std::move(volumes), Dir1->Path(), client);
    Drive1->setGeometry(px(120), px(1200), px(2175), px(315));
    File1 = new FileListBox(m_env.fileSystem, Dir1->Path(), Dir1->listing(), client);
    File1->setGeometry(px(4800), px(1560), px(4095), px(5325));

    Label1 = new Label(client);
    Label1->move(px(2280), px(120));
    Label1->setAutoSize(true);
    Label1->setFont(timesNewRoman(36));
    setTextColour(Label1, kBlue);
    Label1->setCaption(QStringLiteral("Welcome to Ambrel"));

    Picture1 = new PictureBox(client);
    Picture1->setGeometry(px(360), px(240), px(495), px(495));
    Picture1->setAccessibleName(QStringLiteral("Light bulb"));
    Picture2 = new PictureBox(client);
    Picture2->setGeometry(px(11160), px(240), px(495), px(495));
    Picture2->setAccessibleName(QStringLiteral("Light bulb"));

    MrLabel = new Label(client);
    MrLabel->move(px(2400), px(1200));
    MrLabel->setAutoSize(true);
    MrLabel->setFont(timesNewRoman(15.75));
    setTextColour(MrLabel, kRed);
    MrLabel->setCaption(QStringLiteral("Selected file: None"));

    Label2 = new Label(client);
    Label2->setGeometry(px(240), px(7320), px(75), px(315));
    Label2->setAutoSize(true);
    Label2->setFont(timesNewRoman(14.25));
    setTextColour(Label2, kRed);
    Label3 = new Label(client);
    Label3->setGeometry(px(5400), px(7320), px(75), px(315));
    Label3->setAutoSize(true);
    Label3->setFont(timesNewRoman(14.25));
    setTextColour(Label3, kRed);

    Command1 = new CommandButton(QStringLiteral("Play Selected WAV File"), client);
    Command1->setGeometry(px(9720), px(3240), px(1695), px(615));
    Command1->setFont(timesNewRoman(11.25));
    Command2 = new CommandButton(QStringLiteral("Enable Filtering"), client);
    Command2->setGeometry(px(9720), px(4080), px(1695), px(615));
    Command2->setFont(timesNewRoman(11.25));

    Picture3 = new PictureBox(client);
    Picture3->move(px(9240), px(5880));
    Picture3->setAutoSize(true);
    Picture3->setAccessibleName(QStringLiteral("Globe"));

    Label4 = new Label(client);
    Label4->setGeometry(px(9240), px(6480), px(2175), px(1335));
    Label4->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label4->setLineWidth(1);
    Label4->setCaption(QStringLiteral("Ambrel is the property of Tobrin. Visit www.example.com for more."));

    Line1 = new LineControl(QPoint(px(0), px(1080)), QPoint(px(12000), px(1080)), 3, client);
    Line2 = new LineControl(QPoint(px(0), px(7080)), QPoint(px(9120), px(7080)), 3, client);
    Line3 = new LineControl(QPoint(px(9120), px(8280)), QPoint(px(9120), px(1080)), 3, client);

    Timer1 = new TimerControl(this);
    Timer1->setInterval(1);
    Timer1->setEnabled(true);

    const std::pair<QObject*, const char*> names[] = {
        { Drive1, "Drive1" },     { Dir1, "Dir1" },         { File1, "File1" },       { Label1, "Label1" },
        { Picture1, "Picture1" }, { Picture2, "Picture2" }, { MrLabel, "MrLabel" },   { Label2, "Label2" },
        { Label3, "Label3" },     { Command1, "Command1" }, { Command2, "Command2" }, { Picture3, "Picture3" },
        { Label4, "Label4" },     { Line1, "Line1" },       { Line2, "Line2" },       { Line3, "Line3" },
        { Timer1, "Timer1" },
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));

    QWidget* order[] = { Drive1, Dir1, File1, Picture1, Picture2, Command1, Command2, Picture3 };
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(Drive1, &DriveListBox::change, this, &MainForm::Drive1_Change);
    connect(Dir1, &FolderListBox::change, this, &MainForm::Dir1_Change);
    connect(Dir1, &FolderListBox::openFailed, this, &MainForm::folderOpenFailed);
    connect(File1, &FileListBox::click, this, &MainForm::File1_Click);
    connect(File1, &FileListBox::dblClick, this, &MainForm::File1_DblClick);
    connect(Command1, &QPushButton::clicked, this, &MainForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &MainForm::Command2_Click);
    Timer1->setHandler<&MainForm::Timer1_Timer>(this);
}

void MainForm::buildMenus()
{
    menuFile = menuBar()->addMenu(QStringLiteral("&File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuExit = menuFile->addAction(QStringLiteral("&Exit Ambrel..."));
    menuExit->setObjectName(QStringLiteral("menuExit"));

    menuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    menuOptions->setObjectName(QStringLiteral("menuOptions"));
    menuFilter = menuOptions->addAction(QStringLiteral("F&ile Filtering"));
    menuFilter->setObjectName(QStringLiteral("menuFilter"));
    menuFilter->setCheckable(true);
    menuFilter->setChecked(false);

    menuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuGenHelp = menuHelp->addAction(QStringLiteral("&General Help..."));
    menuGenHelp->setObjectName(QStringLiteral("menuGenHelp"));
    MrDash2 = menuHelp->addSeparator();
    MrDash2->setObjectName(QStringLiteral("MrDash2"));
    menuAbout = menuHelp->addAction(QStringLiteral("&About..."));
    menuAbout->setObjectName(QStringLiteral("menuAbout"));
    letF10ReachMenuBar(this);

    // A checkable action would flip its own check mark before the handler runs; the toggle
    // alone decides it.
    connect(menuFilter, &QAction::triggered, this, [this] {
        menuFilter->setChecked(!menuFilter->isChecked());
        menuFilter_Click();
    });
    connect(menuExit, &QAction::triggered, this, &MainForm::menuExit_Click);
    connect(menuGenHelp, &QAction::triggered, this, &MainForm::menuGenHelp_Click);
    connect(menuAbout, &QAction::triggered, this, &MainForm::menuAbout_Click);
}

QRect MainForm::restoredClientArea()
{
    return QRect(px(0), px(660), px(12000), px(7815));
}

void MainForm::showAtStart()
{
    const QRect client = restoredClientArea();
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(client.adjusted(0, -menuHeight, 0, 0));
    showMaximized();
    Drive1->setFocus(Qt::OtherFocusReason);
}

void MainForm::setLabelByRule()
{
    MrLabel->setCaption(QStringLiteral("Selected File: ") + displayName(File1->FileName()));
}

void MainForm::Form_Load()
{
    filterFlag = 1;
}

void MainForm::Drive1_Change()
{
    for (;;) {
        QString reason;
        if (Dir1->setPath(Drive1->Drive(), &reason)) {
            setLabelByRule();
            return;
        }
        if (carryOutPendingClose(this))
            return;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Device Unavailable"),
                        QStringLiteral("The device that you are trying to use is unavailable. If this is a network "
                                       "device, please make sure that the network is functioning properly"),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("deviceUnavailable"));
        box.setTextFormat(Qt::PlainText);
        // One role for both keeps Retry first on every desktop's button order.
        QPushButton* retry = box.addButton(QStringLiteral("&Retry"), QMessageBox::ActionRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() != retry)
            return;
    }
}

void MainForm::Dir1_Change()
{
    // The folder list has just listed its new folder: the file list shows that same listing
    // rather than read the folder a second time.
    QString reason;
    if (!File1->setPath(Dir1->Path(), Dir1->listing(), &reason))
        filesNotListed(reason);
    setLabelByRule();
}

void MainForm::filesNotListed(const QString& reason)
{
    tellFailure(QStringLiteral("The files of %1 cannot be listed: %2").arg(displayName(File1->Path()), reason));
}

void MainForm::folderOpenFailed(const QByteArray& folder, const QString& reason)
{
    tellFailure(QStringLiteral("The folder %1 cannot be opened: %2").arg(displayName(folder), reason));
}

void MainForm::tellFailure(const QString& text)
{
    if (!carryOutPendingClose(this))
        showWarning(this, QStringLiteral("Ambrel"), text);
}

void MainForm::File1_Click()
{
    setLabelByRule();
}

void MainForm::File1_DblClick()
{
    playSelected();
}

void MainForm::Command1_Click()
{
    playSelected();
}

void MainForm::playSelected()
{
    const QByteArray path = composePlayPath(Dir1->Path(), File1->FileName());
    m_env.sound->play(path.constData(), SND_ASYNC);
}

void MainForm::Command2_Click()
{
    toggleFilter();
}

void MainForm::menuFilter_Click()
{
    toggleFilter();
}

void MainForm::toggleFilter()
{
    const std::optional<FilterState> next = filterToggleTarget(filterFlag);
    if (!next)
        return;
    Command2->setText(next->caption);
    menuFilter->setChecked(next->checked);
    filterFlag = next->flag;
    QString reason;
    if (!File1->setPattern(next->pattern, &reason))
        filesNotListed(reason);
}

void MainForm::Timer1_Timer()
{
    Label2->setCaption(m_env.clock->currentTimeCaption());
    Label3->setCaption(m_env.clock->currentDateCaption());
}

void MainForm::menuExit_Click()
{
    close();
}

void MainForm::menuGenHelp_Click()
{
    HelpForm form(this);
    form.exec();
}

void MainForm::menuAbout_Click()
{
    AboutForm form(this);
    form.exec();
}

} // namespace ambrel
