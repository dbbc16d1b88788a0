// The alarms' sections of the project file, and how readers with and without them take files.

#include <gtest/gtest.h>

#include "core/alarm_set.h"
#include "project/alarm_sections.h"
#include "project_file_objects.h"

namespace {

// A reader that knows the alarms, like the program's, with a small kind beside them.
class AlarmSectionsTest : public ::testing::Test
{
protected:
    AlarmSectionsTest()
    {
        // alarmSet() is shared by the whole process, so it is emptied before and after a test. The
        // first test leaves the sound switch off and the next one expects it on, so clear() has to
        // restore the switches as well as drop the alarms.
        alarmSet().clear();
        // The lambda asks for the sections when a save runs, so alarms added after construction
        // are still written.
        m_file.m_trailingSections = [] { return alarmFileSections(alarmSet()); };
    }
    ~AlarmSectionsTest() override { alarmSet().clear(); }

    static SectionRegistry &sets()
    {
        // The registry is built on the first call and shared by the later tests. Its QXTHING
        // section keeps storing into the heap vector, which is not freed and so stays valid as
        // long as the registry does.
        static SectionRegistry list;
        static std::vector<std::unique_ptr<Thing>> *store = [] {
            auto *things = new std::vector<std::unique_ptr<Thing>>;
            registerThing(list, *things);
            registerAlarmSections(list);
            return things;
        }();
        (void)store;
        return list;
    }

    QByteArray save()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A helper that returns a value cannot use ASSERT, so a failed save is reported here and
        // the test goes on with the bytes it got.
        EXPECT_TRUE(m_file.saveProject(buffer));
        return bytes;
    }

    ProjectFile m_file{sets()};
};

TEST_F(AlarmSectionsTest, AlarmsAndSwitchesRoundTrip)
{
    Alarm &pressure = alarmSet().add();
    pressure.setMessage("Druck über 5 bar");
    pressure.setCondition("#12 > 5");
    pressure.setAlarmClass(static_cast<int32_t>(AlarmClass::Alarm));
    pressure.setDelay(2.5);
    pressure.setHysteresis(0.25);
    Alarm &pump = alarmSet().add();
    pump.setMessage("Pumpe: keine Daten");
    pump.setCondition("#3 == 0");
    pump.setAlarmClass(static_cast<int32_t>(AlarmClass::Warning));
    alarmSet().setSoundEnabled(false);

    const QByteArray text = save();
    // The switches come before the alarms. The compared text stops ahead of the delay line,
    // because 2.5 is written with the separator of the current locale, as "2,5" or "2.5".
    EXPECT_TRUE(text.startsWith("QXNOTIFY\r\nsound false\r\ndesktopNotice true\r\nQXALARM\r\n"
                                "message \"Druck über 5 bar\"\r\ncondition \"#12 > 5\"\r\n"
                                "alarmClass 1\r\n"))
        << text.toStdString();

    // Without emptying the set, the alarms from above would still be there and count() could not
    // prove that two were read.
    alarmSet().clear();
    ASSERT_TRUE(loadText(m_file, text));
    ASSERT_EQ(alarmSet().count(), 2);
    EXPECT_FALSE(alarmSet().getSoundEnabled());
    EXPECT_TRUE(alarmSet().getDesktopNoticeEnabled());
    const Alarm &a = alarmSet()[0];
    EXPECT_EQ(a.getMessage(), "Druck über 5 bar");
    EXPECT_EQ(a.getCondition(), "#12 > 5");
    EXPECT_EQ(a.alarmClass(), AlarmClass::Alarm);
    EXPECT_DOUBLE_EQ(a.getDelay(), 2.5);
    EXPECT_DOUBLE_EQ(a.getHysteresis(), 0.25);
    const Alarm &b = alarmSet()[1];
    EXPECT_EQ(b.getMessage(), "Pumpe: keine Daten");
    EXPECT_EQ(b.getCondition(), "#3 == 0");
    EXPECT_EQ(b.alarmClass(), AlarmClass::Warning);
    EXPECT_EQ(b.getDelay(), 0.0);
    // Written again, the file is the same.
    EXPECT_EQ(save(), text);
}

TEST_F(AlarmSectionsTest, ProjectWithoutAlarmsIsWrittenAndReadAsBefore)
{
    // With no alarms and both switches at their defaults not even a QXNOTIFY tag is written, so
    // such a project holds nothing that an older reader would have to skip.
    EXPECT_EQ(save(), QByteArray());
    const QByteArray older = "QXTHING\r\ncount 7\r\n";
    ASSERT_TRUE(loadText(m_file, older));
    EXPECT_EQ(alarmSet().count(), 0);
    EXPECT_TRUE(alarmSet().getSoundEnabled());
    EXPECT_TRUE(alarmSet().getDesktopNoticeEnabled());
}

TEST(AlarmSectionsOlderReaderTest, SkipsTheAlarmSectionsWhereverTheyStand)
{
    SectionRegistry older;
    std::vector<std::unique_ptr<Thing>> things;
    registerThing(older, things);
    ProjectFile file(older);
    // Lines under an unknown tag are dropped until a known tag follows. The second QXALARM
    // therefore ends the first thing, and its message and delay reach neither object.
    const QByteArray text = "QXNOTIFY\r\nsound false\r\n"
                            "QXALARM\r\nmessage \"Quelle leer\"\r\ncondition \"#1 > 2\"\r\n"
                            "QXTHING\r\ncount 7\r\nname \"eins\"\r\n"
                            "QXALARM\r\nmessage \"x\"\r\ndelay 3\r\n"
                            "QXTHING\r\ncount 8\r\n";
    ASSERT_TRUE(loadText(file, text));
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0]->getCount(), 7);
    EXPECT_EQ(things[0]->getName(), "eins");
    EXPECT_EQ(things[1]->getCount(), 8);
}

} // namespace
