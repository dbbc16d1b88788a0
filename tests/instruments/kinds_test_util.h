#pragma once

// Shared pieces of the instrument kinds' tests: a canvas that the factories create on, and
// saving and loading through a memory buffer. Each test registers its kind's section.

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instruments/uAppContext.h"
#include "instruments/uQXControls.h"
#include "project/uFileLoader.h"

// Every instrument in the element list is one of the test's; the canvas owns them.
class KindTest : public ::testing::Test
{
protected:
    QWidget canvas;

    void SetUp() override
    {
        ASSERT_EQ(ElementList().Count(), 0) << "a previous test left instruments behind";
        SetRunCanvas(&canvas);
        canvas.resize(800, 600);
        canvas.show();
    }
    void TearDown() override
    {
        SetRunCanvas(nullptr);
        // The canvas deletes its instruments with itself; do it now so the next test starts
        // with an empty element list.
        qDeleteAll(canvas.findChildren<TQXElement *>(Qt::FindDirectChildrenOnly));
    }

    // The whole project as its text: one section per instrument.
    static std::string SaveText()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TFileLoad fl(FLSetList());
        EXPECT_TRUE(fl.SaveProject(buffer));
        return buffer.data().toStdString();
    }

    // Loads a project text; the instruments are created on the canvas.
    static void LoadText(const std::string &text)
    {
        QByteArray bytes = QByteArray::fromStdString(text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TFileLoad fl(FLSetList());
        EXPECT_TRUE(fl.LoadProject(buffer));
    }

    // Lines joined with CR LF, as the project file writes them.
    static std::string Lines(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\r\n";
        return text;
    }

    // The first line of a text that holds the key (the whole line), or nothing.
    static std::string LineOf(const std::string &text, const std::string &key)
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.rfind(key + " ", 0) == 0)
                return line;
            start = end + 2;
        }
        return {};
    }

    // The last instrument created.
    template <class T> static T *Last()
    {
        EXPECT_GT(ElementList().Count(), 0);
        if (ElementList().Count() == 0)
            return nullptr;
        return dynamic_cast<T *>(ElementList()[ElementList().Count() - 1]);
    }
};

// The fixture of one kind: its section is registered before each test.
template <TFLSet &(*Register)(TFLSetList &)> class KindTestOf : public KindTest
{
protected:
    void SetUp() override
    {
        Register(FLSetList());
        KindTest::SetUp();
    }
};
