#pragma once

// Shared pieces of the instrument kinds' tests: a canvas that the factories create on, and
// saving and loading through a memory buffer. Each test registers its kind's section.

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instruments/app_context.h"
#include "instruments/instrument.h"
#include "project/project_file.h"

// Every instrument in the element list is one of the test's; the canvas owns them.
class KindTest : public ::testing::Test
{
protected:
    QWidget m_canvas;

    void SetUp() override
    {
        ASSERT_EQ(instrumentList().count(), 0) << "a previous test left instruments behind";
        setRunCanvas(&m_canvas);
        m_canvas.resize(800, 600);
        m_canvas.show();
    }
    void TearDown() override
    {
        setRunCanvas(nullptr);
        // The canvas deletes its instruments with itself; do it now so the next test starts
        // with an empty element list.
        qDeleteAll(m_canvas.findChildren<Instrument *>(Qt::FindDirectChildrenOnly));
    }

    // The whole project as its text: one section per instrument.
    static std::string saveText()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ProjectFile fl(sectionRegistry());
        EXPECT_TRUE(fl.saveProject(buffer));
        return buffer.data().toStdString();
    }

    // Loads a project text; the instruments are created on the canvas.
    static void loadText(const std::string &text)
    {
        QByteArray bytes = QByteArray::fromStdString(text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ProjectFile fl(sectionRegistry());
        EXPECT_TRUE(fl.loadProject(buffer));
    }

    // Lines joined with CR LF, as the project file writes them.
    static std::string lines(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\r\n";
        return text;
    }

    // The first line of a text that holds the key (the whole line), or nothing.
    static std::string lineOf(const std::string &text, const std::string &key)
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
    template <class T> static T *last()
    {
        EXPECT_GT(instrumentList().count(), 0);
        if (instrumentList().count() == 0)
            return nullptr;
        return dynamic_cast<T *>(instrumentList()[instrumentList().count() - 1]);
    }
};

// The fixture of one kind: its section is registered before each test.
template <SectionDefinition &(*Register)(SectionRegistry &)> class KindTestOf : public KindTest
{
protected:
    void SetUp() override
    {
        Register(sectionRegistry());
        KindTest::SetUp();
    }
};
