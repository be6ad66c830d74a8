/*
 * Declares the help window: an InfoWindow with a picture, a label and a button, whose public
 * pointers start out null.
 */
#pragma once

#include "infowindow.h"

#include "../toolkit/label.h"
#include "../toolkit/picturebox.h"

namespace ambrel {

// The general-help window.
class HelpForm : public InfoWindow
{
    Q_OBJECT
public:
    explicit HelpForm(QWidget* parent = nullptr);

    static QString helpText();

    PictureBox* Picture1 = nullptr;
    Label* Label1 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    void Command1_Click();
};

} // namespace ambrel
