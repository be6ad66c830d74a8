#pragma once

#include "infowindow.h"

#include "../app/controls.h"

namespace ambrel {

// The window with information on the author, opened from the about window.
class ShowPic : public InfoWindow
{
    Q_OBJECT
public:
    explicit ShowPic(QWidget* parent = nullptr);

    AutoSizeLabel* Label1 = nullptr;
    PictureBox* Picture1 = nullptr;
    AutoSizeLabel* Label2 = nullptr;
    AutoSizeLabel* Label3 = nullptr;
    AutoSizeLabel* Label4 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    void Command1_Click();
};

} // namespace ambrel
