// SPDX-License-Identifier: MIT

#include "ui/info/aboutform.h"

#include "ui/info/showpic.h"
#include "ui/toolkit/layout.h"

#include <QPushButton>

namespace ambrel {

// Fills the fixed frame of InfoWindow with a picture, two wrapping labels and two buttons, placed
// in twips that the make methods turn into pixels. OK closes the dialog, while the other button
// runs a second modal window, so this one stays open behind it.
AboutForm::AboutForm(QWidget* parent)
    : InfoWindow(QStringLiteral("AboutForm"), QStringLiteral("About Ambrel"), QRect(2085, 2355, 6390, 2730),
                 QStringLiteral(":/pictures/trefoil.ico"), parent)
{
    const QFont font = layoutFont(QStringLiteral("Times New Roman"), 12);
    Picture1 = makePicture(0, 0);
    Label1 = makeLabel(QStringLiteral("Label1"), QRect(1320, 0, 5055, 1455), font, true,
                       QStringLiteral("Ambrel was written in C++ on Qt, with libsndfile and SDL. It is free to "
                                      "use and to pass on unchanged, as long as nobody is charged for it."));
    Label2 = makeLabel(QStringLiteral("Label2"), QRect(1320, 1440, 5055, 1215), font, true,
                       QStringLiteral("Ambrel is the property of Tobrin. www.example.com, "
                                      "tobrin@example.com"));
    // The button column ends at 1215, left of the labels at 1320. OK reaches down to 1320 + 495 =
    // 1815, so the next button starts below it at 1920.
    AboutForm_ = makeButton(QStringLiteral("AboutForm"), QRect(0, 1320, 1215, 495), QStringLiteral("OK"));
    Command2 = makeButton(QStringLiteral("Command2"), QRect(0, 1920, 1215, 615), QStringLiteral("More Info on Author"));
    setTabOrder(Picture1, AboutForm_);
    setTabOrder(AboutForm_, Command2);
    setFocusOnOpen(Picture1);
    connect(AboutForm_, &QPushButton::clicked, this, &AboutForm::AboutForm_Click);
    connect(Command2, &QPushButton::clicked, this, &AboutForm::Command2_Click);
}

void AboutForm::AboutForm_Click()
{
    close();
}

void AboutForm::Command2_Click()
{
    // The stack object is destroyed on return from exec(), which also takes it off this dialog's
    // list of children, so the parent does not delete it a second time.
    ShowPic form(this);
    form.exec();
}

} // namespace ambrel
