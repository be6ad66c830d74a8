// SPDX-License-Identifier: MIT

#include "ui/info/showpic.h"

#include "ui/toolkit/layout.h"

#include <QPushButton>

namespace ambrel {

// Shows a text on the author beside the shared picture, with three short lines below it and an OK
// button that closes the dialog. The picture is made after the first label, yet it takes the first
// focus and leads OK in the tab order.
ShowPic::ShowPic(QWidget* parent)
    : InfoWindow(QStringLiteral("ShowPic"), QStringLiteral("More info on the Author"), QRect(1845, 1740, 6690, 4410),
                 QStringLiteral(":/pictures/shuttle.ico"), parent)
{
    Label1 = makeLabel(QStringLiteral("Label1"), QRect(1320, 0, 5295, 3255),
                       layoutFont(QStringLiteral("Times New Roman"), 12), true,
                       QStringLiteral("Tobrin makes small programs that do one thing well. Ambrel began as a way "
                                      "to listen through a folder of sound effects without waiting for a big "
                                      "media player to start. News and other programs are at www.example.com."));
    Picture1 = makePicture(0, 0);
    const QFont sans = layoutFont(QStringLiteral("MS Sans Serif"), 12);
    // These three labels do not wrap. Their tops are 360 twips apart and each is 300 high, which
    // leaves gaps of 60; the last ends at 4380, inside the client height of 4410.
    Label2 = makeLabel(QStringLiteral("Label2"), QRect(1320, 3360, 3045, 300), sans, false, QStringLiteral("Tobrin"));
    Label3 = makeLabel(QStringLiteral("Label3"), QRect(1320, 3720, 1245, 300), sans, false,
                       QStringLiteral("P.O. Box 123"));
    Label4 = makeLabel(QStringLiteral("Label4"), QRect(1320, 4080, 2325, 300), sans, false,
                       QStringLiteral("Anytown, XX 00000"));
    Command1 = makeButton(QStringLiteral("Command1"), QRect(0, 1440, 1215, 495), QStringLiteral("OK"));
    setTabOrder(Picture1, Command1);
    setFocusOnOpen(Picture1);
    connect(Command1, &QPushButton::clicked, this, &ShowPic::Command1_Click);
}

void ShowPic::Command1_Click()
{
    // Closing ends the exec() call in AboutForm::Command2_Click, and the about window takes input
    // again.
    close();
}

} // namespace ambrel
