#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "instruments/pictures.h"

int main(int argc, char **argv)
{
    // ctest's test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's file dialog keeps its folders in the user's settings: the tests' go elsewhere.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    pultaroInitResources();
    return RUN_ALL_TESTS();
}
