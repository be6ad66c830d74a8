// SPDX-License-Identifier: MIT

#include "core/playback/soundservice.h"
#include "platform/system.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"

int main(int argc, char** argv)
{
    // The program reads no command line: the toolkit gets the program's name and nothing else.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = { argc > 0 ? argv[0] : nullptr, nullptr };
    ambrel::Application app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Ambrel"));
    QApplication::setApplicationVersion(QStringLiteral(AMBREL_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Ambrel"));

    const std::unique_ptr<ambrel::SoundService> sound = ambrel::makeProgramSoundService();
    ambrel::MainForm window(ambrel::systemEnvironment(*sound));
    window.showAtStart();
    return QApplication::exec();
}
