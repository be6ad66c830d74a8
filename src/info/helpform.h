#pragma once

#include "infowindow.h"

#include "../app/controls.h"

namespace ambrel {

// The general-help window.
class HelpForm : public InfoWindow
{
    Q_OBJECT
public:
    explicit HelpForm(QWidget* parent = nullptr);

    static QString helpText();

    PictureBox* Picture1 = nullptr;
    AutoSizeLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    void Command1_Click();
};

} // namespace ambrel
