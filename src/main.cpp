#include <QApplication>
#include <QMainWindow>

#include "app/uResources.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pultaro"));
    PultaroInitResources();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Pultaro"));
    w.resize(954, 463);
    w.show();
    return app.exec();
}
