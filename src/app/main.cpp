#include "mainform.h"

#include "../playback/sdlsoundservice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program reads no command line: the toolkit gets the program's name and nothing else.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = { argc > 0 ? argv[0] : nullptr, nullptr };
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Ambrel"));
    QApplication::setApplicationVersion(QStringLiteral(AMBREL_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Ambrel"));

    ambrel::SdlSoundService sound;
    ambrel::MainForm window(ambrel::systemEnvironment(sound));
    window.showAtStart();
    return QApplication::exec();
}
